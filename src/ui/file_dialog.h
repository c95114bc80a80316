// The file-save dialog. It runs through ExecModal, so tests answer it with the modal
// hook (choose a file with QFileDialog::selectFile and return QDialog::Accepted).
#pragma once
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

class QWidget;

// Qt name filters from a filter in the "description|pattern|...|" form ("mp3
// file(*.mp3)|*.mp3||" gives "mp3 file(*.mp3) (*.mp3)"). A pattern may list several
// patterns separated by ";".
QStringList NameFiltersFromPairs(std::string_view filter);

// Asks for a file to save to: default extension (without dot), filter in the pairs form,
// default file name (CP949, may be empty), the folder it opens in (empty: the dialog's
// own choice). True and the chosen path (with the default extension added when the name
// has none) when the learner chose one.
bool PromptSaveFile(QWidget* parent, std::string_view defaultExt, std::string_view filter,
                    const std::string& defaultName, std::string& path, const QString& folder = QString());
