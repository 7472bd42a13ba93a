#pragma once
// An approved WhatsApp message template as the "listTemplates" function
// gives it: its name, review status, language and components, with the
// texts the sending sheets read (body, header, footer, button labels) and
// the filling of its numbered placeholders ("{{1}}", blanks allowed inside
// the braces). Only what the reminder form and the bulk follow-up use.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <optional>

namespace kovra {

// The failure of a template operation: the server's message when it refused
// the call, else "Échec de l'opération. Réessayez.".
class TemplateException : public std::exception
{
public:
    explicit TemplateException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

struct WhatsAppTemplate
{
    QString name;
    QString status = QStringLiteral("PENDING");
    QString language;
    QList<QVariantMap> components;

    static WhatsAppTemplate fromMap(const QVariantMap &m);

    bool approuve() const { return status.toUpper() == QLatin1String("APPROVED"); }
    QString bodyText() const;
    std::optional<QString> headerText() const;
    std::optional<QString> footerText() const;
    QStringList buttonLabels() const;
    // Distinct placeholders of the body ("{{1}}" twice counts once).
    int variableCount() const;
    QString renderBody(const QStringList &values) const { return fillVariables(bodyText(), values); }

    // Each placeholder of number i (1 to values' size) replaced by values[i-1].
    static QString fillVariables(const QString &text, const QStringList &values);
};

} // namespace kovra
