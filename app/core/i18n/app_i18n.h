#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <stdexcept>

namespace vt {

// A translation table could not be loaded (unknown code, missing asset, not a JSON object).
class I18nLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The engine's current translation table: dotted keys to texts, for one language code.
// One per engine (a container service); every load replaces the table. QML reads it through
// the I18n singleton of Vantorell.Ui, whose t() re-evaluates when `revision` changes.
class AppI18n : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    // `assetRoot` holds "<code>.json" for each language; tests point it elsewhere.
    explicit AppI18n(
        QString assetRoot = QStringLiteral(":/assets/i18n"), QObject* parent = nullptr);

    // Loads the table of `code` and makes it current. On failure throws I18nLoadError and
    // keeps the current table.
    QCoro::Task<> load(QString code);
    void loadNow(const QString& code);

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    // Throws std::logic_error when no table has been loaded yet.
    void ensureLoaded() const;

    [[nodiscard]] QString code() const { return m_code; }
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] bool contains(const QString& key) const { return m_table.contains(key); }
    [[nodiscard]] QStringList keys() const { return m_table.keys(); }

    // The text of `key` (the key itself when missing, also before the first load), with
    // every "{name}" of `params` replaced by its value in one pass: an inserted value is
    // never searched again.
    Q_INVOKABLE QString t(const QString& key, const QVariantMap& params = {}) const;

    [[nodiscard]] static QString substitute(const QString& text, const QVariantMap& params);
    // Reads a table file: every key (nested objects joined with ".") with its value as text.
    [[nodiscard]] static QHash<QString, QString> readTable(const QString& path);

Q_SIGNALS:
    void changed();

private:
    QString m_assetRoot;
    QHash<QString, QString> m_table;
    QString m_code;
    int m_revision = 0;
    bool m_loaded = false;
};

} // namespace vt
