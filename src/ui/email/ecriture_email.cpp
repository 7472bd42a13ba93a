#include "ui/email/ecriture_email.h"

#include "utils/graphemes.h"

namespace kovra {

QString EcritureEmail::nouvelleCle()
{
    static int compteur = 0;
    return QStringLiteral("email-") + QString::number(compteur++);
}

QString EcritureEmail::cleCompte(const QString &tenantId, const QString &uid)
{
    return tenantId + QLatin1Char('|') + uid;
}

QString EcritureEmail::initiale() const
{
    for (const QString &source : {contactName.trimmed(), to.trimmed()})
        if (!source.isEmpty())
            return premiersCaracteres(source, 1).toUpper();
    return {};
}

bool EcritureEmail::aDuContenu() const
{
    return !to.trimmed().isEmpty() || !cc.trimmed().isEmpty() || !bcc.trimmed().isEmpty() ||
           !subject.trimmed().isEmpty() || !body.trimmed().isEmpty() || !attachments.isEmpty();
}

} // namespace kovra
