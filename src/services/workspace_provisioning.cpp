#include "services/workspace_provisioning.h"

#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "utils/log.h"

#include <QRandomGenerator>

namespace kovra {

using namespace backend;

namespace {

// Rights of an administrator's own record. Administrators pass most checks by
// role already; the flags make the record complete for screens that read them.
const char *const kAdminRights[] = {
    "canRegisterSale", "canViewOperations", "canManageDebts", "canEditContact", "canCreateContact",
    "canSetStage", "canManageStock", "canManageStockAll", "canSeeCashTotals", "canProforma",
    "canPurchaseOrders", "canProductCampaign", "canContracts", "canFreePrice", "canDiscount", "canAssign",
    "canChangeStatus", "canReminders", "canEmailClient", "canHandoffs", "canHr", "canComments",
    "canCommercialPay", "canCatalogue", "canModelesWhatsapp", "canValidateExpenses", "canComptabilite",
    "canBanque", "canFournisseurs", "canToutesCaisses",
};

struct PaymentModeSeed
{
    int code;
    const char *label;
    const char *zomtLabel;
};

const PaymentModeSeed kPaymentModes[] = {
    {1, "Cash", "Cash"},
    {2, "Carte bancaire", "Carte Bancaire"},
    {3, "M-Pesa", "MPESA"},
    {4, "Orange Money", "Orange Money"},
    {5, "Airtel Money", "Airtel Money"},
    {6, "Afrimoney", "AfriMoney"},
};

ResourcePath pathOf(const QString &text)
{
    return ResourcePath::parse(text).take();
}

Value stringList(const QStringList &items)
{
    Array a;
    for (const QString &s : items)
        a.push_back(Value(s));
    return Value(std::move(a));
}

QString slugFor(const QString &name)
{
    QString slug;
    for (QChar c : name.normalized(QString::NormalizationForm_D).toLower()) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber() && c.unicode() < 128)
            slug.append(c);
        else if (!slug.isEmpty() && !slug.endsWith(QLatin1Char('-')))
            slug.append(QLatin1Char('-'));
    }
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    return slug.left(24);
}

QList<WriteOp> workspaceDocuments(const QString &tenantId, const QString &uid, const ProvisionRequest &r,
                                  const QString &cityId)
{
    const QString t = QStringLiteral("tenants/") + tenantId;
    QList<WriteOp> ops;

    ops << WriteOp::set(pathOf(QStringLiteral("users/") + uid),
                        Map{{QStringLiteral("tenantId"), Value(tenantId)},
                            {QStringLiteral("role"), Value("tenant_admin")},
                            {QStringLiteral("email"), Value(r.adminEmail)},
                            {QStringLiteral("displayName"), Value(r.adminName)},
                            {QStringLiteral("createdAt"), Value::serverTimestamp()}});

    ops << WriteOp::set(pathOf(t), Map{{QStringLiteral("displayName"), Value(r.workspaceName)},
                                       {QStringLiteral("name"), Value(r.workspaceName)},
                                       {QStringLiteral("brandColor"), Value("#E4322B")},
                                       {QStringLiteral("sectorId"), Value("")},
                                       {QStringLiteral("modules"), Value(Map{{QStringLiteral("whatsapp"), Value(r.moduleWhatsapp)},
                                                                               {QStringLiteral("email"), Value(r.moduleEmail)}})},
                                       {QStringLiteral("defaultTabs"), stringList({})},
                                       {QStringLiteral("createdAt"), Value::serverTimestamp()}});

    Map user{{QStringLiteral("displayName"), Value(r.adminName)},
             {QStringLiteral("email"), Value(r.adminEmail)},
             {QStringLiteral("tenantId"), Value(tenantId)},
             {QStringLiteral("role"), Value("tenant_admin")},
             {QStringLiteral("cityId"), Value(cityId)},
             {QStringLiteral("tabs"), stringList({})},
             {QStringLiteral("createdAt"), Value::serverTimestamp()}};
    for (const char *right : kAdminRights)
        user[QString::fromLatin1(right)] = Value(true);
    ops << WriteOp::set(pathOf(t + QStringLiteral("/users/") + uid), std::move(user));

    ops << WriteOp::set(pathOf(t + QStringLiteral("/cities/") + cityId),
                        Map{{QStringLiteral("name"), Value("Siège")},
                            {QStringLiteral("utcOffsetHours"), Value(1)},
                            {QStringLiteral("idSuc"), Value("")},
                            {QStringLiteral("adIds"), stringList({})}});

    ops << WriteOp::set(pathOf(t + QStringLiteral("/currencies/USD")),
                        Map{{QStringLiteral("code"), Value("USD")},
                            {QStringLiteral("name"), Value("Dollar américain")},
                            {QStringLiteral("active"), Value(true)},
                            {QStringLiteral("order"), Value(0)}});
    ops << WriteOp::set(pathOf(t + QStringLiteral("/currencies/CDF")),
                        Map{{QStringLiteral("code"), Value("CDF")},
                            {QStringLiteral("name"), Value("Franc congolais")},
                            {QStringLiteral("active"), Value(true)},
                            {QStringLiteral("order"), Value(1)}});

    int order = 0;
    for (const PaymentModeSeed &m : kPaymentModes) {
        ops << WriteOp::set(pathOf(t + QStringLiteral("/paymentModes/") + QString::number(m.code)),
                            Map{{QStringLiteral("code"), Value(m.code)},
                                {QStringLiteral("label"), Value(m.label)},
                                {QStringLiteral("zomtLabel"), Value(m.zomtLabel)},
                                {QStringLiteral("order"), Value(order++)},
                                {QStringLiteral("active"), Value(true)}});
    }

    ops << WriteOp::set(pathOf(t + QStringLiteral("/automations/invoice")),
                        Map{{QStringLiteral("companyName"), Value(r.workspaceName)},
                            {QStringLiteral("email"), Value(r.adminEmail)},
                            {QStringLiteral("devise"), Value("USD")},
                            {QStringLiteral("facturePrefixe"), Value("F")},
                            {QStringLiteral("factureLongueur"), Value(0)},
                            {QStringLiteral("plafondRemise"), Value(5.0)},
                            {QStringLiteral("tvaEnabled"), Value(false)}});
    return ops;
}

struct DemoItem
{
    const char *id;
    const char *name;
    const char *nature;
    double pa;
    double pv;
    int qte;
};

const DemoItem kDemoItems[] = {
    {"demo-ecran-24", "Écran 24 pouces", "produit", 95.0, 140.0, 12},
    {"demo-clavier", "Clavier sans fil", "produit", 12.5, 25.0, 40},
    {"demo-imprimante", "Imprimante thermique 80 mm", "produit", 70.0, 115.0, 5},
    {"demo-installation", "Installation sur site", "service", 0.0, 30.0, 0},
};

struct DemoConversation
{
    const char *id;
    const char *name;
    const char *status;
    const char *incoming;
    const char *reply; // empty: not answered yet
};

const DemoConversation kDemoConversations[] = {
    {"243810000001", "Amani Mukendi", "open", "Bonjour, l'écran 24 pouces est-il disponible ?", ""},
    {"243820000002", "Grâce Kabila", "pending", "Je voudrais un devis pour trois claviers.",
     "Bien sûr, je vous prépare le devis."},
    {"243830000003", "Jean-Paul Ilunga", "resolved", "Merci pour l'installation, tout fonctionne.",
     "Avec plaisir, à bientôt !"},
};

QList<WriteOp> demoDocuments(const QString &tenantId, const QString &adminName)
{
    const QString t = QStringLiteral("tenants/") + tenantId;
    QList<WriteOp> ops;
    // The demonstration workspace stands for a firm with its WhatsApp number,
    // so that its administrator sees the messaging tabs.
    ops << WriteOp::merge(pathOf(t), Map{{QStringLiteral("whatsapp"),
                                          Value(Map{{QStringLiteral("displayPhoneNumber"), Value("+243 810 000 000")},
                                                    {QStringLiteral("verifiedName"), Value("Démo Kovra")}})}});
    for (const DemoItem &item : kDemoItems) {
        ops << WriteOp::set(pathOf(t + QStringLiteral("/catalog/") + QString::fromLatin1(item.id)),
                            Map{{QStringLiteral("name"), Value(item.name)},
                                {QStringLiteral("nature"), Value(item.nature)},
                                {QStringLiteral("devise"), Value("USD")},
                                {QStringLiteral("pa"), Value(item.pa)},
                                {QStringLiteral("pv"), Value(item.pv)},
                                {QStringLiteral("qte"), Value(item.qte)},
                                {QStringLiteral("active"), Value(true)}});
    }
    const qint64 now = Timestamp::now().toMillis();
    qint64 offset = 3 * 3600 * 1000;
    for (const DemoConversation &c : kDemoConversations) {
        const QString id = QString::fromLatin1(c.id);
        const QString conv = t + QStringLiteral("/conversations/") + id;
        const Timestamp inAt = Timestamp::fromMillis(now - offset);
        const Timestamp outAt = Timestamp::fromMillis(now - offset + 5 * 60 * 1000);
        const bool answered = *c.reply != '\0';
        const QString name = QString::fromUtf8(c.name);
        ops << WriteOp::set(pathOf(conv),
                            Map{{QStringLiteral("contactName"), Value(name)},
                                {QStringLiteral("contactNameLower"), Value(name.toLower())},
                                {QStringLiteral("phone"), Value(id)},
                                {QStringLiteral("status"), Value(c.status)},
                                {QStringLiteral("lastMessagePreview"),
                                 Value(answered ? QStringLiteral("Vous : ") + QString::fromUtf8(c.reply)
                                                : QString::fromUtf8(c.incoming))},
                                {QStringLiteral("lastMessageTime"), Value(answered ? outAt : inAt)},
                                {QStringLiteral("lastFromMe"), Value(answered)},
                                {QStringLiteral("unreadCount"), Value(answered ? 0 : 1)},
                                {QStringLiteral("hasUnread"), Value(!answered)},
                                {QStringLiteral("windowExpiresAt"), Value(Timestamp::fromMillis(now - offset + 24 * 3600 * 1000))}});
        ops << WriteOp::set(pathOf(conv + QStringLiteral("/messages/in-") + id),
                            Map{{QStringLiteral("conversationId"), Value(id)},
                                {QStringLiteral("direction"), Value("incoming")},
                                {QStringLiteral("type"), Value("text")},
                                {QStringLiteral("text"), Value(c.incoming)},
                                {QStringLiteral("timestamp"), Value(inAt)},
                                {QStringLiteral("status"), Value("read")}});
        if (answered) {
            ops << WriteOp::set(pathOf(conv + QStringLiteral("/messages/out-") + id),
                                Map{{QStringLiteral("conversationId"), Value(id)},
                                    {QStringLiteral("direction"), Value("outgoing")},
                                    {QStringLiteral("type"), Value("text")},
                                    {QStringLiteral("text"), Value(c.reply)},
                                    {QStringLiteral("timestamp"), Value(outAt)},
                                    {QStringLiteral("agentName"), Value(adminName)},
                                    {QStringLiteral("status"), Value("delivered")}});
        }
        offset -= 3600 * 1000;
    }
    return ops;
}

} // namespace

QString generatePassword()
{
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const int n = int(sizeof(alphabet)) - 1;
    QString password;
    for (int i = 0; i < 16; ++i)
        password.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(n)]));
    return password;
}

QCoro::Task<bool> hasAnyWorkspace(EmbeddedBackend &backend)
{
    QuerySpec query;
    query.collection = pathOf(QStringLiteral("tenants"));
    query.limit = 1;
    const QList<Document> found = co_await backend.documentServer().adminQuery(query);
    co_return !found.isEmpty();
}

QCoro::Task<ProvisionResult> provisionWorkspace(EmbeddedBackend &backend, ProvisionRequest request)
{
    request.workspaceName = request.workspaceName.trimmed();
    request.adminEmail = request.adminEmail.trimmed().toLower();
    request.adminName = request.adminName.trimmed();
    if (request.workspaceName.isEmpty())
        throw BackendException(firestoreError(code::InvalidArgument, QStringLiteral("Le nom de l'entreprise est obligatoire.")));
    if (request.adminName.isEmpty())
        request.adminName = request.adminEmail.section(QLatin1Char('@'), 0, 0);
    const bool generated = request.adminPassword.isEmpty();
    if (generated)
        request.adminPassword = generatePassword();
    log::maskSecret(request.adminPassword);

    Result<QString> uid = backend.authServer().createUser(request.adminEmail, request.adminPassword, request.adminName);
    if (!uid)
        throw BackendException(uid.error());

    QString tenantId = slugFor(request.workspaceName);
    tenantId = (tenantId.isEmpty() ? QStringLiteral("entreprise") : tenantId) + QLatin1Char('-')
               + newAutoId().left(6).toLower();
    const QString cityId = newAutoId();

    Status claims = backend.authServer().setCustomClaims(
        *uid, QVariantMap{{QStringLiteral("tenantId"), tenantId}, {QStringLiteral("role"), QStringLiteral("tenant_admin")}});
    if (!claims)
        throw BackendException(claims.error());

    QList<WriteOp> ops = workspaceDocuments(tenantId, *uid, request, cityId);
    if (request.demo)
        ops += demoDocuments(tenantId, request.adminName);
    co_await backend.documentServer().adminCommit(std::move(ops));

    log::line(QStringLiteral("PROVISION"), QStringLiteral("Espace « %1 » créé (%2) avec l'administrateur %3")
                                               .arg(request.workspaceName, tenantId, request.adminEmail));
    ProvisionResult result{tenantId, *uid, request.adminEmail, request.adminPassword};
    co_return result;
}

} // namespace kovra
