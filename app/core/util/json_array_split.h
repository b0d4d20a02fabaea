#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace vt::json {

// A JSON object whose one array member was cut out: the text of each element, and the object
// with that member's value replaced by null.
struct ArraySplit {
    QByteArray rest;
    QList<QByteArray> items;
};

// Splits the array under `key` out of `body`, one JSON object, without building the parsed
// document of the whole: a long list can then be read one element at a time. The elements are
// cut from the body's end one at a time while its memory is given back, so a long body and its
// elements are never both held whole; the body is empty afterwards. Nothing, and the body left
// as it was, when it is not one object holding that key once with an array, when any key is
// written with escapes, or when an element or the rest is not valid JSON: the caller then
// parses the body whole, as before.
[[nodiscard]] std::optional<ArraySplit> takeArrayMember(QByteArray& body, QByteArrayView key);

} // namespace vt::json
