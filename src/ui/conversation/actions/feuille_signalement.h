#pragma once
// The form with which an agent reports a contact to the workspace's
// administrator: one reason among six, an optional detail and whether to
// block the contact at the same time (on at opening). The conversation's
// actions file the report; the form only collects it.
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace kovra {

struct Signalement
{
    bool bloquer = true;
    QString motif;
    QString note; // trimmed
};

class FeuilleSignalement
{
public:
    static const QStringList &motifs();
    // Opens the sheet; the report, or nothing when it is left.
    static QCoro::Task<std::optional<Signalement>> show(QPointer<QWidget> contexte, QString contactName);
};

} // namespace kovra
