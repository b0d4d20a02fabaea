/*
 * Loads one language's JSON file into a flat key table and answers translated texts from it.
 * loadNow checks the code, reads and flattens the file, then swaps in the table and signals the
 * change; t() looks keys up in that table and hands the text to substitute for its parameters.
 * Load failures throw, while a missing key is answered with the key itself.
 */
#include "core/i18n/app_i18n.h"

#include "core/i18n/locale_choice.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace vt {

namespace {

// Nested objects become dotted keys: {"time": {"am": "AM"}} is stored as "time.am". If two paths
// give the same key, the one visited later replaces the other.
void flatten(const QJsonObject& object, const QString& prefix, QHash<QString, QString>& out)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + u'.' + it.key();
        const QJsonValue value = it.value();
        switch (value.type()) {
        case QJsonValue::String:
            out.insert(key, value.toString());
            break;
        case QJsonValue::Double:
            out.insert(key, value.toVariant().toString());
            break;
        case QJsonValue::Bool:
            out.insert(key, value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            break;
        case QJsonValue::Object:
            flatten(value.toObject(), key, out);
            break;
        default:
            // Lists and nulls carry no text.
            break;
        }
    }
}

} // namespace

AppI18n::AppI18n(QString assetRoot, QObject* parent)
    : QObject(parent)
    , m_assetRoot(std::move(assetRoot))
{
}

// A failure in loadNow is kept in the task and rethrown to whoever awaits it.
QCoro::Task<> AppI18n::load(QString code)
{
    // Tables are small resources: reading them in place keeps the new table current before
    // anyone resumes after the await.
    loadNow(code);
    co_return;
}

void AppI18n::loadNow(const QString& code)
{
    // Only the seven codes: the code comes from a stored preference and names a file.
    if (!locale_codes::isSupported(code)) {
        throw I18nLoadError(QStringLiteral("不支持的语言：%1").arg(code).toStdString());
    }
    // The file is read into a local first: if that throws, the old table, code and revision stay
    // in use.
    QHash<QString, QString> table = readTable(m_assetRoot + u'/' + code + QStringLiteral(".json"));
    m_table = std::move(table);
    m_code = code;
    m_loaded = true;
    ++m_revision;
    // Emitted last, so a slot that calls t() already sees the new table.
    Q_EMIT changed();
}

QHash<QString, QString> AppI18n::readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw I18nLoadError(
            QStringLiteral("翻译表读不到：%1（%2）").arg(path, file.errorString()).toStdString());
    }
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A top-level array parses without error, hence the separate object check.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw I18nLoadError(QStringLiteral("翻译表不是 JSON 对象：%1").arg(path).toStdString());
    }
    QHash<QString, QString> out;
    flatten(doc.object(), QString(), out);
    return out;
}

void AppI18n::ensureLoaded() const
{
    if (!m_loaded) {
        throw std::logic_error(
            QStringLiteral("AppI18n 尚未初始化：请在 main() 中先 await AppI18n.load(...)")
                .toStdString());
    }
}

QString AppI18n::t(const QString& key, const QVariantMap& params) const
{
    const auto it = m_table.constFind(key);
    const QString text = it != m_table.constEnd() ? *it : key;
    return substitute(text, params);
}

QString AppI18n::substitute(const QString& text, const QVariantMap& params)
{
    if (params.isEmpty()) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0) {
            break;
        }
        const qsizetype close = text.indexOf(u'}', open + 1);
        if (close < 0) {
            break;
        }
        const QString name = text.mid(open + 1, close - open - 1);
        const auto found = params.constFind(name);
        if (found == params.constEnd()) {
            // Not a parameter: keep the brace and look again just after it, so "{{a}" still
            // finds "{a}".
            out += QStringView(text).mid(pos, open - pos + 1);
            pos = open + 1;
            continue;
        }
        // Inserted values are not scanned again, so a parameter value containing "{h}" stays as
        // text. With h = 3, "{h}:{x}" gives "3:{x}" when x is unknown.
        out += QStringView(text).mid(pos, open - pos);
        out += found->toString();
        pos = close + 1;
    }
    // Adds the rest after the last placeholder, including a "{" that is never closed.
    out += QStringView(text).mid(pos);
    return out;
}

} // namespace vt
