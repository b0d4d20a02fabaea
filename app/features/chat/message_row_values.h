/*
 * Keeps one message record behind a QObject, so C++ can hand it over whole and QML can bind its
 * parts. The whole-record setter and the single setters write the same member, compare before they
 * write and emit the same signal afterwards. The row's layout reads the record back through
 * data(), so it does not matter to it which way a value came in.
 */
#pragma once

#include "features/chat/message_list_model.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The message a row shows, as a grouped property of the row (`message.body`): set all at
// once from the chat page's list, or one by one where a page binds them. One notice for
// any change: the row lays out again whatever changed.
class MessageRowValues : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString form READ form WRITE setForm NOTIFY changed)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY changed)
    Q_PROPERTY(QString senderName READ senderName WRITE setSenderName NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar WRITE setAvatar NOTIFY changed)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY changed)
    Q_PROPERTY(QString divider READ divider WRITE setDivider NOTIFY changed)
    Q_PROPERTY(QString systemText READ systemText WRITE setSystemText NOTIFY changed)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY changed)
    Q_PROPERTY(bool links READ links WRITE setLinks NOTIFY changed)
    Q_PROPERTY(QString quote READ quote WRITE setQuote NOTIFY changed)
    Q_PROPERTY(QString boxLabel READ boxLabel WRITE setBoxLabel NOTIFY changed)
    Q_PROPERTY(QVariant payload READ payload WRITE setPayload NOTIFY changed)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY changed)
    // 1 owner, 2 manager, 3 member (no tag).
    Q_PROPERTY(int roleTag READ roleTag WRITE setRoleTag NOTIFY changed)
public:
    using QObject::QObject;

    // This refers to the live record, not a snapshot: a later setter changes what the caller sees
    // through it. Copy it to compare old values with new ones.
    [[nodiscard]] const MessageRowData& data() const { return m_data; }
    // All at once, with one notice when anything changed.
    void setData(const MessageRowData& data);

// `name` is both the getter and the field of MessageRowData, so the two must be spelled alike.
// Writing an equal value emits nothing, which lets a binding run again without another layout.
// Setters don't batch: changing the form and then the body emits twice, where setData with both
// emits once.
#define VT_ROW_VALUE(Type, name, Setter)                                                           \
    [[nodiscard]] Type name() const                                                                \
    {                                                                                              \
        return m_data.name;                                                                        \
    }                                                                                              \
    void Setter(const Type& value)                                                                 \
    {                                                                                              \
        if (!(m_data.name == value)) {                                                             \
            m_data.name = value;                                                                   \
            Q_EMIT changed();                                                                      \
        }                                                                                          \
    }
    // Each type and name here has to agree with its Q_PROPERTY above. A new field needs the
    // property, a line here and a place in the comparison in setData.
    VT_ROW_VALUE(QString, form, setForm)
    VT_ROW_VALUE(QString, type, setType)
    VT_ROW_VALUE(bool, mine, setMine)
    VT_ROW_VALUE(QString, senderName, setSenderName)
    VT_ROW_VALUE(QString, avatar, setAvatar)
    VT_ROW_VALUE(QString, time, setTime)
    VT_ROW_VALUE(QString, divider, setDivider)
    VT_ROW_VALUE(QString, systemText, setSystemText)
    VT_ROW_VALUE(QString, body, setBody)
    VT_ROW_VALUE(bool, links, setLinks)
    VT_ROW_VALUE(QString, quote, setQuote)
    VT_ROW_VALUE(QString, boxLabel, setBoxLabel)
    VT_ROW_VALUE(QVariant, payload, setPayload)
    VT_ROW_VALUE(QString, status, setStatus)
    VT_ROW_VALUE(int, roleTag, setRoleTag)
#undef VT_ROW_VALUE

Q_SIGNALS:
    // Emitted after the record is written, so a directly connected slot already reads the new
    // values. As the properties share it, one changed field makes bindings on the others run again
    // too.
    void changed();

private:
    // Its `key` has no property or setter here, so it changes only through setData.
    MessageRowData m_data;
};

} // namespace vt
