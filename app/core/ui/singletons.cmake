# QML singletons of Vantorell.Ui (paths relative to this folder).
set_source_files_properties(Theme.qml I18n.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
set_source_files_properties(HoverTipHost.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
