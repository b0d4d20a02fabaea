/*
 * Declares codec tests; each _data slot feeds rows to its namesake slot.
 */
#pragma once

#include <QObject>

class TestMethodCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void keepsIntegerWidths();
    void envelopes();
    void malformed_data();
    void malformed();
};
