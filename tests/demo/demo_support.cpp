#include "demo_support.h"

#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "theme/kovra_theme.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "utils/app_folders.h"
#include "utils/preferences.h"

#include <QCoroTask>
#include <QVBoxLayout>

namespace kovra::demo {

using namespace kovra::backend;

QString Arguments::valeur(const QString &option, const QString &defaut) const
{
    const qsizetype i = liste_.indexOf(option);
    return i >= 0 && i + 1 < liste_.size() ? liste_.at(i + 1) : defaut;
}

QString Arguments::position(int n, const QString &defaut) const
{
    for (const QString &a : liste_)
        if (!a.startsWith(QLatin1Char('-')) && n-- == 0)
            return a;
    return defaut;
}

Bac::Bac(bool sombre)
{
    AppFolders::setRootForTests(dossier_.path());
    Preferences::useFile(dossier_.filePath(QStringLiteral("preferences.ini")));
    KovraTheme::apply(sombre ? KovraTheme::dark(KovraTheme::kDefaultBrand) : KovraTheme::light(KovraTheme::kDefaultBrand));
}

BackendDemo ouvrirBackend(const QString &dossier, const QString &email, const QString &role, bool connecter)
{
    static const QString kMotDePasse = QStringLiteral("motdepasse1");
    EmbeddedBackend::Options options;
    options.folder = dossier;
    BackendDemo out;
    out.backend = QCoro::waitFor(EmbeddedBackend::open(options));
    out.uid = *out->authServer().createUser(email, kMotDePasse);
    out->authServer().setCustomClaims(out.uid, QVariantMap{{"tenantId", "t1"}, {"role", role}});
    if (connecter)
        QCoro::waitFor(out->auth().signInWithEmailAndPassword(email, kMotDePasse));
    BackendServices::install(out->services());
    return out;
}

void poser(EmbeddedBackend &b, const QString &chemin, Map champs)
{
    QList<WriteOp> ops;
    ops.append(WriteOp::set(ResourcePath::parse(chemin).take(), std::move(champs)));
    QCoro::waitFor(b.documentServer().adminCommit(ops));
}

void repondre(EmbeddedBackend &b, const QString &nom, std::function<QJsonObject(const QJsonObject &)> f)
{
    b.functions().registerFunction(nom, [f](const CallContext &, const QJsonValue &d) -> QCoro::Task<QJsonValue> {
        co_return QJsonValue(f(d.toObject()));
    });
}

FenetreDemo::FenetreDemo(QWidget *premiere, QSize taille)
{
    navigateur_ = new Navigateur(premiere);
    auto *messager = new MessagerAuPremierPlan(navigateur_, this);
    auto *cadre = new QVBoxLayout(this);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->addWidget(messager);
    Navigateur::setRacine(navigateur_);
    resize(taille);
    show();
}

} // namespace kovra::demo
