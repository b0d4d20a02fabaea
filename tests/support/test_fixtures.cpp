// The fixtures' meta-object code is compiled into this library (see tests/CMakeLists.txt).
