#pragma once

#include "await.h"
#include "composition/services/services.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "manual_clock.h"
#include "prefs.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A fresh preference store (temporary INI file, in-memory vault) and a container with a
// manual clock, for one test function.
struct StoreFixture {
    QTemporaryDir dir; // own folder: test programs run in parallel
    QString ini;
    std::shared_ptr<vt::MemoryVault> vault = std::make_shared<vt::MemoryVault>();
    std::unique_ptr<vt::CredentialStore> prefs;
    std::unique_ptr<vt::ServiceContainer> container;
    vt::test::ManualClock* clock = nullptr;

    StoreFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        ini = dir.filePath(QStringLiteral("prefs.ini"));
        restart();
    }
    ~StoreFixture() { container.reset(); }

    // As a new run would: the store opens the same files again, services are new.
    void restart()
    {
        container.reset();
        prefs = vt::test::openPrefs(ini, vault);
        container = std::make_unique<vt::ServiceContainer>();
        vt::registerServices(*container);
        container->provide<vt::CredentialStore>(prefs.get());
        clock = &container->override<vt::Clock, vt::test::ManualClock>(
            std::make_unique<vt::test::ManualClock>());
    }

    [[nodiscard]] vt::CredentialStore& store() const { return *prefs; }

    void put(const QString& key, const QString& text) const
    {
        QVERIFY(vt::test::await(store().setString(key, text)));
    }

    [[nodiscard]] QByteArray iniBytes() const
    {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
