// Headers nearly every test program reads, compiled once for all of them. Only outside
// headers belong here: an app header would make every test rebuild when it changes.
#pragma once

#include <QtCore>
#include <QtGui>
#include <QtNetwork>
#include <QtQml>
#include <QtQuick>
#include <QtTest>

#include <QCoroNetworkReply>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
