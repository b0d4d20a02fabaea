#pragma once

#include <QValidator>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The registration page's account field: ideographs (U+4E00..U+9FA5) are removed from what
// is typed or pasted. When something was removed the cursor goes to the end; otherwise the
// text and the cursor stay as they are.
class AccountFilter : public QValidator {
    Q_OBJECT
    QML_ELEMENT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    // `text` without the ideographs; `removed` tells whether any were there.
    [[nodiscard]] static QString strip(const QString& text, bool* removed = nullptr);
};

} // namespace vt
