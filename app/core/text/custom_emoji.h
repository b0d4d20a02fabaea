#pragma once

#include <QJsonObject>
#include <QString>

namespace vt::text {

// A custom sticker of the user, as the sticker service returns it.
struct CustomEmoji {
    // Picture URL; "" when none.
    QString src;
    qint64 id = 0;
    qint64 fileId = 0;
    QString name;

    // "src" is read also from "url", then "content", when absent. Numbers are the decimal
    // integer of the value's text form, so 12 and "12" read alike; anything else is 0.
    [[nodiscard]] static CustomEmoji fromJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const CustomEmoji&, const CustomEmoji&) = default;
};

} // namespace vt::text
