#include "app/program_part.h"

#include <QDir>
#include <QFile>
#include <QLibrary>

#include "platform/arguments.h"

namespace app {

ProgramPartEntry LoadProgramPart(const std::string& path, const char* entryName,
                                 std::string& error) {
    const QString given = QFile::decodeName(path.c_str());
    const QString file = QDir::isAbsolutePath(given)
                             ? given
                             : QFile::decodeName(platform::ExecutableFolder().c_str()) + given;
    // Never unloaded: the part runs until the process ends.
    QLibrary module(file);
    module.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module.load()) {
        error = QFile::encodeName(module.errorString()).toStdString();
        return nullptr;
    }
    // Qt says nothing of a symbol it can't find.
    const QFunctionPointer entry = module.resolve(entryName);
    if (entry == nullptr) {
        error = QFile::encodeName(module.fileName()).toStdString() + ": no entry " + entryName;
        return nullptr;
    }
    return reinterpret_cast<ProgramPartEntry>(entry);
}

} // namespace app
