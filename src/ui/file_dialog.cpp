/*
 * Turns a '|'-separated CP949 filter into Qt name filters and runs a modal save dialog with them.
 * The caller's path is written only on success, so cancelling or an empty choice leaves it as it
 * was.
 */
#include "ui/file_dialog.h"

#include "ui/dialog.h"
#include "ui/qt_text.h"

#include <QFileDialog>
#include <QFile>
#include <QFileInfo>

#include <vector>

QStringList NameFiltersFromPairs(std::string_view filter) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Running to i == size() stores the last part too: "A|*.a;*.b||" splits into "A", "*.a;*.b",
    // "" and "", which gives "A (*.a *.b)". A '|' byte cannot be the second half of a CP949
    // character, so the text can be split before conversion.
    for (size_t i = 0; i <= filter.size(); ++i) {
        if (i == filter.size() || filter[i] == '|') {
            parts.push_back(filter.substr(start, i - start));
            start = i + 1;
        }
    }
    QStringList out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) break; // "||" ends the list
        QString patterns = FromCp949(parts[i + 1]);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << FromCp949(parts[i]) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

bool PromptSaveFile(QWidget* parent, std::string_view defaultExt, std::string_view filter,
                    const std::string& defaultName, std::string& path, const QString& folder) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const QStringList filters = NameFiltersFromPairs(filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(FromCp949(defaultExt));
    if (!folder.isEmpty()) dialog.setDirectory(folder);
    if (!defaultName.empty()) dialog.selectFile(FromCp949(defaultName));
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
    QString file = chosen.front();
    if (QFileInfo(file).suffix().isEmpty() && !defaultExt.empty())
        file += QLatin1Char('.') + FromCp949(defaultExt);
    // The path leaves in Qt's file-name encoding for the platform, unlike the CP949 name and
    // filter.
    path = QFile::encodeName(file).toStdString();
    return true;
}
