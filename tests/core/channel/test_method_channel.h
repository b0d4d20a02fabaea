/*
 * Declares the method channel tests, whose private slots QtTest runs in declaration order.
 */
#pragma once

#include <QObject>

class TestMethodChannel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answersAcrossTheMessenger();
    void failuresReachTheCaller();
    void malformedCallIsAnsweredWithAnError();
    void malformedReplyIsAnError();
    void messengerGoneWakesTheCaller();
};
