#pragma once

#include <QString>

namespace vt::test {

class DemoStore;

// Gives one user `conversations` more group conversations (each with one other member) and
// `messages` more messages spread over them, all already read by the user: the data of a
// long-used account, for measuring the client at scale.
void addScaleData(DemoStore& store, const QString& userId, int conversations, int messages);

} // namespace vt::test
