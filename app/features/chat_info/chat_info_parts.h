/*
 * Splits the page's card switches and member line into two objects for QML to bind to. The page
 * controller creates both as its children and connects its own signals to their `changed`, after
 * which bindings read the getters again.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// Declared only, because the controller's header includes this one; the getters that need the full
// type are in the source file.
class ChatInfoController;

// Which cards a conversation's information page shows, by its kind. Read-only; it follows
// its controller.
class ChatInfoCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a chat information controller")
    Q_PROPERTY(bool members READ members NOTIFY changed)
    Q_PROPERTY(bool peer READ peer NOTIFY changed)
    Q_PROPERTY(bool groupCard READ groupCard NOTIFY changed)
    Q_PROPERTY(bool complaint READ complaint NOTIFY changed)
    Q_PROPERTY(bool leave READ leave NOTIFY changed)
public:
    ChatInfoCards(const ChatInfoController& page, QObject* parent);

    [[nodiscard]] bool members() const;
    [[nodiscard]] bool peer() const;
    [[nodiscard]] bool groupCard() const;
    [[nodiscard]] bool complaint() const;
    [[nodiscard]] bool leave() const;

Q_SIGNALS:
    // Fired by the controller's conversationChanged, since the kind depends on the stored row.
    void changed();

private:
    const ChatInfoController& m_page;
};

// The line under a group's member grid: loading, or "View all <n> people".
class ChatInfoMemberSummary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a chat information controller")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(qint64 total READ total NOTIFY changed)
    Q_PROPERTY(QString viewAllText READ viewAllText NOTIFY changed)
public:
    ChatInfoMemberSummary(const ChatInfoController& page, QObject* parent);

    [[nodiscard]] bool loading() const;
    [[nodiscard]] qint64 total() const;
    [[nodiscard]] QString viewAllText() const;

Q_SIGNALS:
    // Fired by the controller's stateChanged, which covers member loads and a change of language.
    void changed();

private:
    const ChatInfoController& m_page;
};

} // namespace vt
