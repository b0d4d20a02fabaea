#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

// Message text: plain text in which emoji travel as tokens "[!1f600]" (hexadecimal code
// points joined by "-"), and which may also arrive as HTML-like markup. These functions
// keep no state.
namespace vt::text {

// "\[!([\w-]+)\]": captured group 1 is the code text.
[[nodiscard]] const QRegularExpression& emojiTokenPattern();

[[nodiscard]] QString richToPlainText(const QString& text);
[[nodiscard]] QString richToSingleLine(const QString& text);
[[nodiscard]] QString decodeHtmlEntities(const QString& text);

// Outside text made safe for one line (previews, notification titles and bodies, list
// rows): outside::oneLine (every run of white space and line breaks becomes one blank,
// controls, direction controls and invisible format characters are removed, both ends
// trimmed). Names and titles take outside::shownName, which also bounds the length.
[[nodiscard]] QString oneLineText(QStringView text);

// The one-line form used by conversation rows, notifications and copying: markup removed,
// white space collapsed, emoji tokens turned into their characters.
[[nodiscard]] QString previewText(const QString& text);

// The characters of a code text such as "1f468-200d-1f469"; nullopt when any part is not
// plain hexadecimal digits of a code point (surrogates excluded), the text is empty, or the
// characters are not an emoji or emoji sequence.
[[nodiscard]] std::optional<QString> emojiCharOf(QStringView code);

// The reverse of emojiCharOf: "1f468-200d-1f469" for those characters (lower case, no
// padding), "" for an empty text.
[[nodiscard]] QString emojiCodeOf(QStringView characters);
// "[!" + emojiCodeOf(characters) + "]".
[[nodiscard]] QString emojiTokenOf(QStringView characters);

struct EmojiSegment {
    enum class Kind { text, emoji };
    Kind kind = Kind::text;
    // A run of plain text, or the characters of one valid token.
    QString text;

    [[nodiscard]] bool isEmoji() const { return kind == Kind::emoji; }
    friend bool operator==(const EmojiSegment&, const EmojiSegment&) = default;
};

[[nodiscard]] QList<EmojiSegment> parseEmojiSegments(const QString& text);

} // namespace vt::text
