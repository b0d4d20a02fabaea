#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vt {

// A multipart form for uploads: text fields and files, in the order added. Files are read
// from disk when the request is sent (again for a retry), so the form stays cheap to copy.
struct MultipartForm {
    struct Field {
        QString name;
        QByteArray value;
    };
    struct File {
        QString name; // form field name, e.g. "file"
        QString fileName; // the name the server sees
        QString contentType; // empty: guessed from the file name
        QString path; // a local file, read when sent...
        QByteArray bytes; // ...or these bytes when `path` is empty
    };

    QList<Field> fields;
    QList<File> files;

    MultipartForm& addField(const QString& name, const QString& value)
    {
        fields.append(Field { name, value.toUtf8() });
        return *this;
    }
    // `fileName` empty: the last segment of `path`.
    MultipartForm& addFile(const QString& name, const QString& path, const QString& fileName = {},
        const QString& contentType = {})
    {
        files.append(File { name, fileName, contentType, path, {} });
        return *this;
    }
    MultipartForm& addBytes(const QString& name, const QByteArray& bytes, const QString& fileName,
        const QString& contentType = {})
    {
        files.append(File { name, fileName, contentType, {}, bytes });
        return *this;
    }
};

} // namespace vt
