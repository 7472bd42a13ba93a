// The inbox half of the chat controller: head list, filters, search, paging,
// counters and branches. The open conversation lives in
// chat_controller_conversation.cpp.
#include "state/chat_controller.h"

#include "data/city_repository.h"
#include "data/drift_chat_repository.h"
#include "services/boot_trace.h"
#include "services/network_service.h"
#include "services/notification_service.h"
#include "state/chat_controller_support.h"
#include "utils/digits.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace kovra {

using namespace chat_detail;

namespace {

const QString kPending = QStringLiteral("pending");
const QString kResolved = QStringLiteral("resolved");

// Lower case without accents ("Éloïse" and "eloise" compare equal), the
// punctuation kept, as the local full-text index compares names.
QString sansAccents(const QString &text)
{
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar ch : decomposed)
        if (ch.category() != QChar::Mark_NonSpacing)
            out.append(ch);
    return out;
}

bool correspond(const Conversation &c, const QStringList &words, const QString &digits)
{
    QStringList parts;
    parts << c.contactName << c.phone << c.voravoda.entreprise << c.voravoda.email << c.voravoda.idmClient;
    const QString haystack = sansAccents(parts.join(QLatin1Char(' ')));
    const bool everyWord = std::all_of(words.cbegin(), words.cend(),
                                       [&haystack](const QString &w) { return haystack.contains(w); });
    if (everyWord)
        return true;
    return digits.size() >= ChatController::kMinChiffres && c.phone.contains(digits);
}

// The filters of one local recount, in the order their values are read back.
std::vector<db::ConversationFilter> filtresDuRecompte(const QString &uid, const QStringList &stages,
                                                      const QStringList &cityNames)
{
    std::vector<db::ConversationFilter> out;
    out.emplace_back();
    db::ConversationFilter unread;
    unread.unreadOnly = true;
    out.push_back(unread);
    db::ConversationFilter mine;
    mine.assignedTo = uid;
    out.push_back(mine);
    db::ConversationFilter pending;
    pending.status = kPending;
    out.push_back(pending);
    db::ConversationFilter resolved;
    resolved.status = kResolved;
    out.push_back(resolved);
    for (const QString &stage : stages) {
        db::ConversationFilter f;
        f.stage = stage;
        out.push_back(f);
    }
    for (const QString &name : cityNames) {
        db::ConversationFilter f;
        f.city = name;
        out.push_back(f);
    }
    for (const QString &name : cityNames) {
        db::ConversationFilter f;
        f.city = name;
        f.unreadOnly = true;
        out.push_back(f);
    }
    return out;
}

std::vector<QCoro::Task<int>> lancerComptes(DriftChatRepository &repository,
                                            const std::vector<db::ConversationFilter> &filters)
{
    std::vector<QCoro::Task<int>> tasks;
    tasks.reserve(filters.size());
    for (const db::ConversationFilter &f : filters)
        tasks.push_back(repository.countConversations(f));
    return tasks;
}

QCoro::Task<void> sansEchec(std::shared_ptr<DriftChatRepository> keep, QCoro::Task<int> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    keep.reset();
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

namespace chat_detail {

qint64 msOf(const QDateTime &t)
{
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

QList<Conversation> fusionner(const QList<Conversation> &first, const QList<Conversation> &second)
{
    QList<Conversation> out;
    out.reserve(first.size() + second.size());
    QSet<QString> seen;
    for (const QList<Conversation> *list : {&first, &second}) {
        for (const Conversation &c : *list) {
            if (seen.contains(c.id))
                continue;
            seen.insert(c.id);
            out.append(c);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Conversation &a, const Conversation &b) {
        return msOf(a.lastMessageTime) > msOf(b.lastMessageTime);
    });
    return out;
}

QList<Conversation> restreindre(const QList<Conversation> &list, bool onlyMine, const QString &uid)
{
    if (!onlyMine)
        return list;
    QList<Conversation> out;
    for (const Conversation &c : list) {
        if (c.assignedTo == uid)
            out.append(c);
    }
    return out;
}

QCoro::Task<void> fini()
{
    co_return;
}

} // namespace chat_detail

// ---------------------------------------------------------------------------
// Life

ChatController::ChatController(std::shared_ptr<DriftChatRepository> repository,
                               std::shared_ptr<CrmStageRepository> crm, bool onlyMine, QString myUid,
                               ChatTimings timings, QObject *parent)
    : QObject(parent), repository_(std::move(repository)), crm_(std::move(crm)), timings_(std::move(timings)),
      myUid_(std::move(myUid))
{
    onlyMine_ = onlyMine;
    assignedToMe_ = onlyMine;
    countsTimer_.setSingleShot(true);
    connect(&countsTimer_, &QTimer::timeout, this, &ChatController::refreshCountsNow);
    searchTimer_.setSingleShot(true);
    connect(&searchTimer_, &QTimer::timeout, this, &ChatController::lancerRechercheServeur);

    subscribeHead();
    subscribeCounters();
    network_ = connect(&NetworkService::instance(), &NetworkService::enLigneChanged, this, [this](bool enLigne) {
        if (enLigne)
            reprendreMedias();
    });
    reprendreMedias();
    if (onlyMine_)
        applyQuery();
    citiesSub_ = CityRepository(repository_->tenantId()).watch([this](QList<City> cities) { onCities(cities); });
}

ChatController::~ChatController()
{
    dispose();
}

void ChatController::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    disconnect(network_);
    headSub_.cancel();
    messagesSub_.cancel();
    previousMessagesSub_.cancel();
    conversationSub_.cancel();
    querySub_.cancel();
    citiesSub_.cancel();
    countersSub_.cancel();
    countsTimer_.stop();
    searchTimer_.stop();
    rechercheEnAttente_.reset();
    // A session that ends has no conversation on screen any more.
    if (selectedId_ && NotificationService::instance().conversationOuverte() == selectedId_)
        NotificationService::instance().setConversationOuverte(std::nullopt);
}

void ChatController::notify()
{
    if (!disposed_)
        Q_EMIT changed();
}

qint64 ChatController::now() const
{
    return timings_.nowMs ? timings_.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

// ---------------------------------------------------------------------------
// Head list

void ChatController::subscribeHead()
{
    headSub_.cancel();
    visibleMemo_.reset();
    pages_.clear();
    hasMorePages_ = true;
    capped_ = false;
    // A new subscription starts from what the store holds: its first list
    // refills the memory of what was seen instead of raising alerts.
    reseed_ = true;
    headSub_ = repository_->watchConversations(kPage, [this](QList<Conversation> list) { onHead(list); });
}

void ChatController::onHead(const QList<Conversation> &list)
{
    if (disposed_)
        return;
    notifyDesktopIncoming(list);
    oublierCachesPerimes(list);
    head_ = list;
    visibleMemo_.reset();
    if (pages_.isEmpty())
        hasMorePages_ = list.size() > kPage - 1;
    notify();
    scheduleCounts(false);
}

const QList<Conversation> &ChatController::conversations() const
{
    if (isFiltering())
        return results_;
    if (!visibleMemo_)
        visibleMemo_ = restrictVisible(pages_.isEmpty() ? head_ : fusionner(head_, pages_));
    return *visibleMemo_;
}

QList<Conversation> ChatController::restrictVisible(const QList<Conversation> &list) const
{
    return restreindre(list, onlyMine_, myUid_);
}

std::optional<Conversation> ChatController::findLoaded(const QString &conversationId) const
{
    for (const QList<Conversation> *list : {&head_, &pages_, &results_}) {
        for (const Conversation &c : *list) {
            if (c.id == conversationId)
                return c;
        }
    }
    return std::nullopt;
}

void ChatController::retirerDesListes(const QString &conversationId)
{
    const auto same = [&conversationId](const Conversation &c) { return c.id == conversationId; };
    head_.removeIf(same);
    pages_.removeIf(same);
    visibleMemo_.reset();
}

// ---------------------------------------------------------------------------
// Filters and search

bool ChatController::isFiltering() const
{
    return !search_.isEmpty() || stageFilter_ || statusFilter_ || cityFilter_ || unreadOnly_ || assignedToMe_;
}

bool ChatController::hasRemovableFilter() const
{
    return !search_.isEmpty() || stageFilter_ || statusFilter_ || cityFilter_ || unreadOnly_ ||
           (assignedToMe_ && !onlyMine_);
}

bool ChatController::hasMore() const
{
    if (!isFiltering())
        return hasMorePages_;
    if (!search_.isEmpty())
        return false;
    return resultCount_ >= queryLimit_;
}

void ChatController::filterChanged()
{
    queryLimit_ = kPage;
    applyQuery();
}

void ChatController::setSearch(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == search_)
        return;
    search_ = trimmed;
    filterChanged();
}

void ChatController::setStageFilter(std::optional<QString> stage)
{
    if (stage == stageFilter_)
        return;
    stageFilter_ = std::move(stage);
    if (stageFilter_)
        cityFilter_.reset();
    filterChanged();
}

void ChatController::setCityFilter(std::optional<QString> cityName)
{
    if (cityName == cityFilter_)
        return;
    cityFilter_ = std::move(cityName);
    if (cityFilter_)
        stageFilter_.reset();
    filterChanged();
}

void ChatController::setStatusFilter(std::optional<QString> status)
{
    if (status == statusFilter_)
        return;
    statusFilter_ = std::move(status);
    if (statusFilter_ && !onlyMine_)
        assignedToMe_ = false;
    filterChanged();
}

void ChatController::setAssignedToMe(bool on)
{
    if (onlyMine_ || on == assignedToMe_)
        return;
    assignedToMe_ = on;
    if (on)
        statusFilter_.reset();
    filterChanged();
}

void ChatController::setUnreadOnly(bool on)
{
    if (on == unreadOnly_)
        return;
    unreadOnly_ = on;
    filterChanged();
}

void ChatController::clearFilters()
{
    if (!isFiltering())
        return;
    search_.clear();
    stageFilter_.reset();
    statusFilter_.reset();
    cityFilter_.reset();
    unreadOnly_ = false;
    assignedToMe_ = onlyMine_;
    queryLimit_ = kPage;
    applyQuery();
}

void ChatController::applyQuery()
{
    if (disposed_)
        return;
    querySub_.cancel();
    searchTimer_.stop();
    rechercheEnAttente_.reset();
    const quint64 generation = ++queryGeneration_;

    if (!isFiltering()) {
        searching_ = false;
        results_.clear();
        resultCount_ = 0;
        notify();
        return;
    }

    if (!search_.isEmpty()) {
        // What the device already shows answers at once; the server is asked
        // once the user stops typing.
        const QList<Conversation> local = restrictVisible(chercherLocalement(search_));
        results_ = local;
        resultCount_ = int(local.size());
        searching_ = true;
        notify();
        rechercheEnAttente_ = RechercheEnAttente{generation, search_, local};
        searchTimer_.start(timings_.rechercheMs);
        return;
    }

    searching_ = false;
    db::ConversationFilter filter;
    if (assignedToMe_)
        filter.assignedTo = myUid_;
    filter.city = cityFilter_;
    filter.stage = stageFilter_;
    filter.status = statusFilter_;
    filter.unreadOnly = unreadOnly_;
    querySub_ = repository_->watchFiltered(filter, queryLimit_, [this, generation](QList<Conversation> list) {
        onFiltered(generation, list);
    });
    notify();
}

void ChatController::onFiltered(quint64 generation, const QList<Conversation> &list)
{
    if (disposed_ || generation != queryGeneration_)
        return;
    resultCount_ = int(list.size());
    results_ = restrictVisible(list);
    loadingMore_ = false;
    notify();
}

QList<Conversation> ChatController::chercherLocalement(const QString &text) const
{
    const QStringList words = sansAccents(text).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString digits = asciiDigits(text);
    QList<Conversation> matches;
    QSet<QString> seen;
    for (const QList<Conversation> *list : {&head_, &pages_, &results_}) {
        for (const Conversation &c : *list) {
            if (seen.contains(c.id))
                continue;
            seen.insert(c.id);
            if (correspond(c, words, digits))
                matches.append(c);
        }
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Conversation &a, const Conversation &b) {
        return msOf(a.lastMessageTime) > msOf(b.lastMessageTime);
    });
    return matches;
}

void ChatController::lancerRechercheServeur()
{
    if (disposed_ || !rechercheEnAttente_)
        return;
    RechercheEnAttente pending = std::move(*rechercheEnAttente_);
    rechercheEnAttente_.reset();
    rechercherAuServeur(QPointer<ChatController>(this), repository_, pending.generation, std::move(pending.text),
                        std::move(pending.localMatches));
}

QCoro::Task<void> ChatController::rechercherAuServeur(QPointer<ChatController> self,
                                                      std::shared_ptr<DriftChatRepository> repository,
                                                      quint64 generation, QString text,
                                                      QList<Conversation> localMatches)
{
    bool failed = false;
    QList<Conversation> answer;
    try {
        QCoro::Task<QList<Conversation>> found = repository->searchConversations(text);
        answer = co_await std::move(found);
    } catch (...) {
        failed = true;
    }
    // The text changed meanwhile: this answer belongs to a search nobody
    // looks at any more.
    if (!self || self->disposed_ || generation != self->queryGeneration_)
        co_return;
    self->searching_ = false;
    if (!failed) {
        self->resultCount_ = int(answer.size());
        self->results_ = fusionner(self->restrictVisible(answer), localMatches);
    }
    self->notify();
}

// ---------------------------------------------------------------------------
// Paging

QCoro::Task<void> ChatController::loadMore()
{
    if (disposed_ || loadingMore_ || !hasMore())
        return fini();
    if (isFiltering()) {
        if (!search_.isEmpty())
            return fini();
        loadingMore_ = true;
        queryLimit_ += kPage;
        applyQuery();
        return fini();
    }
    if (head_.size() + pages_.size() >= kPlafond) {
        hasMorePages_ = false;
        capped_ = true;
        notify();
        return fini();
    }
    std::optional<qint64> oldest;
    for (const QList<Conversation> *list : {&head_, &pages_}) {
        for (const Conversation &c : *list) {
            const qint64 t = msOf(c.lastMessageTime);
            if (!oldest || t < *oldest)
                oldest = t;
        }
    }
    if (!oldest)
        return fini();
    loadingMore_ = true;
    notify();
    return chargerPageAncienne(QPointer<ChatController>(this), repository_, QDateTime::fromMSecsSinceEpoch(*oldest));
}

QCoro::Task<void> ChatController::chargerPageAncienne(QPointer<ChatController> self,
                                                      std::shared_ptr<DriftChatRepository> repository,
                                                      QDateTime cursor)
{
    bool ok = true;
    QList<Conversation> page;
    try {
        QCoro::Task<QList<Conversation>> older = repository->fetchOlder(cursor, kPage);
        page = co_await std::move(older);
    } catch (...) {
        ok = false;
    }
    if (!self || self->disposed_)
        co_return;
    if (ok) {
        if (page.size() < kPage)
            self->hasMorePages_ = false;
        if (!page.isEmpty()) {
            self->pages_ = fusionner(self->pages_, page);
            self->visibleMemo_.reset();
        }
        if (page.size() >= kPage && self->head_.size() + self->pages_.size() >= kPlafond) {
            self->hasMorePages_ = false;
            self->capped_ = true;
        }
    }
    self->loadingMore_ = false;
    self->notify();
}

// ---------------------------------------------------------------------------
// Counters

void ChatController::subscribeCounters()
{
    countersSub_.cancel();
    countersSub_ = repository_->watchCounters(myUid_, [this](db::ChipCounts counts) { onCounters(counts); });
}

void ChatController::onCounters(const db::ChipCounts &counts)
{
    if (disposed_)
        return;
    counters_ = counts;
    if (counts.workspace()) {
        BootTrace::instance().mark(kJalonCompteurs, QString::number(counts.total()) + QStringLiteral(" au total"));
        appliquerCompteurs();
    } else {
        // The server keeps no counters for this workspace: the device counts.
        scheduleCounts(true);
    }
}

bool ChatController::countersLive() const
{
    return counters_ && counters_->workspace().has_value();
}

void ChatController::appliquerCompteurs()
{
    if (!counters_)
        return;
    const db::ChipCounts &c = *counters_;
    bool change = false;
    const auto store = [&change](qint64 &field, qint64 value) {
        if (field != value) {
            field = value;
            change = true;
        }
    };
    store(countTotal_, c.total());
    store(countUnread_, c.unread());
    store(countPending_, c.pending());
    store(countResolved_, c.resolved());
    store(countMine_, c.mine());

    for (const QString &stage : std::as_const(countStages_)) {
        const qint64 value = c.stage(stage);
        if (!stageCounts_.contains(stage) || stageCounts_.value(stage) != value)
            change = true;
        stageCounts_.insert(stage, value);
    }

    QHash<QString, db::BranchCount> branches;
    for (const City &city : cities())
        branches.insert(city.name, c.city(city.name));
    if (branches.size() != cityCounts_.size())
        change = true;
    for (auto it = branches.cbegin(); !change && it != branches.cend(); ++it) {
        if (!cityCounts_.contains(it.key()) || cityCounts_.value(it.key()) != it.value())
            change = true;
    }
    cityCounts_ = branches;

    if (change)
        notify();
}

std::optional<qint64> ChatController::visibleTotal() const
{
    if (!search_.isEmpty())
        return std::nullopt;
    if (cityFilter_) {
        if (!cityCounts_.contains(*cityFilter_))
            return std::nullopt;
        return cityCounts_.value(*cityFilter_).total;
    }
    if (stageFilter_) {
        if (!stageCounts_.contains(*stageFilter_))
            return std::nullopt;
        return stageCounts_.value(*stageFilter_);
    }
    if (unreadOnly_)
        return countUnread_;
    if (statusFilter_ == kPending)
        return countPending_;
    if (statusFilter_ == kResolved)
        return countResolved_;
    if (assignedToMe_)
        return countMine_;
    return countTotal_;
}

void ChatController::refreshCounts()
{
    scheduleCounts(true);
}

void ChatController::updateCountStages(const QStringList &stages)
{
    const bool same = stages.size() == countStages_.size() &&
                      std::all_of(stages.cbegin(), stages.cend(),
                                  [this](const QString &s) { return countStages_.contains(s); });
    if (same)
        return;
    countStages_ = stages;
    if (!countersLive()) {
        scheduleCounts(true);
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (!disposed_)
            appliquerCompteurs();
    });
}

void ChatController::scheduleCounts(bool force)
{
    if (disposed_)
        return;
    countsTimer_.stop();
    int delay = timings_.recompteMs;
    if (!force && lastCountAt_) {
        const qint64 left = qint64(timings_.intervalleRecompteMs) - (now() - *lastCountAt_);
        delay = int(std::max<qint64>(timings_.recompteMs, left));
    }
    countsTimer_.start(delay);
}

void ChatController::armerRecompte(int ms)
{
    countsTimer_.start(ms);
}

struct ChatController::Recompte
{
    QString uid;
    QStringList stages;
    QStringList cityNames;
    // In the order of filtresDuRecompte; none for a count that failed.
    QList<std::optional<qint64>> values;
};

void ChatController::refreshCountsNow()
{
    if (counting_ || disposed_)
        return;
    if (countersLive()) {
        appliquerCompteurs();
        return;
    }
    // Counting while the open conversation loads would slow what the user
    // is waiting for.
    if (selectedId_ && !messagesLoaded_) {
        armerRecompte(timings_.attenteMessagesMs);
        return;
    }
    if (!NetworkService::instance().enLigne()) {
        armerRecompte(timings_.horsLigneMs);
        return;
    }
    counting_ = true;
    lastCountAt_ = now();
    auto recompte = std::make_shared<Recompte>();
    recompte->uid = myUid_;
    recompte->stages = countStages_;
    for (const City &city : cities())
        recompte->cityNames.append(city.name);
    recompter(QPointer<ChatController>(this), repository_, recompte);
}

QCoro::Task<void> ChatController::recompter(QPointer<ChatController> self,
                                            std::shared_ptr<DriftChatRepository> repository,
                                            std::shared_ptr<Recompte> recompte)
{
    try {
        const std::vector<db::ConversationFilter> filters =
            filtresDuRecompte(recompte->uid, recompte->stages, recompte->cityNames);
        std::vector<QCoro::Task<int>> counts = lancerComptes(*repository, filters);
        for (QCoro::Task<int> &count : counts) {
            try {
                const int n = co_await std::move(count);
                recompte->values.append(qint64(n));
            } catch (...) {
                recompte->values.append(std::nullopt);
            }
        }
        if (self)
            self->appliquerRecompte(*recompte);
    } catch (...) {
    }
    if (self)
        self->counting_ = false;
}

void ChatController::appliquerRecompte(const Recompte &r)
{
    int i = 0;
    const auto next = [&r, &i]() -> std::optional<qint64> { return r.values.value(i++); };
    const auto keep = [](qint64 &field, const std::optional<qint64> &value) {
        if (value)
            field = *value;
    };
    keep(countTotal_, next());
    keep(countUnread_, next());
    keep(countMine_, next());
    keep(countPending_, next());
    keep(countResolved_, next());
    for (const QString &stage : r.stages) {
        if (const std::optional<qint64> v = next())
            stageCounts_.insert(stage, *v);
    }
    QList<std::optional<qint64>> totals;
    for (qsizetype k = 0; k < r.cityNames.size(); ++k)
        totals.append(next());
    // Branches no longer listed keep their last counts.
    QHash<QString, db::BranchCount> branches = cityCounts_;
    for (qsizetype k = 0; k < r.cityNames.size(); ++k) {
        const std::optional<qint64> unread = next();
        db::BranchCount b = branches.value(r.cityNames.at(k));
        keep(b.total, totals.at(k));
        keep(b.unread, unread);
        branches.insert(r.cityNames.at(k), b);
    }
    cityCounts_ = branches;
    notify();
}

// ---------------------------------------------------------------------------
// Branches, network, media

QList<City> ChatController::cities() const
{
    if (attachedCityNames_.isEmpty())
        return cities_;
    QList<City> out;
    for (const City &c : cities_) {
        if (attachedCityNames_.contains(c.name))
            out.append(c);
    }
    return out;
}

void ChatController::onCities(const QList<City> &cities)
{
    if (disposed_)
        return;
    cities_ = cities;
    QSet<QString> attached;
    if (!myUid_.isEmpty()) {
        for (const City &c : cities) {
            if (c.agentUids().contains(myUid_))
                attached.insert(c.name);
        }
    }
    visibleMemo_.reset();
    const bool changedSet = attached != attachedCityNames_;
    attachedCityNames_ = attached;
    if (changedSet) {
        subscribeHead();
        subscribeCounters();
        if (isFiltering())
            applyQuery();
    }
    notify();
    if (countersLive())
        appliquerCompteurs();
    else
        scheduleCounts(false);
}

void ChatController::reprendreMedias()
{
    if (disposed_)
        return;
    sansEchec(repository_, repository_->reprendreMediasEnAttente());
}

// ---------------------------------------------------------------------------
// Cached messages

void ChatController::oublierCachesPerimes(const QList<Conversation> &list)
{
    if (messageCache_.isEmpty())
        return;
    for (const Conversation &c : list) {
        if (selectedId_ == c.id)
            continue;
        auto it = messageCache_.find(c.id);
        if (it == messageCache_.end() || it->isEmpty())
            continue;
        // Newer messages came while the conversation was closed: its copy
        // would show a stale thread first.
        if (msOf(it->last().timestamp) + 2000 < msOf(c.lastMessageTime)) {
            messageCache_.erase(it);
            cacheOrder_.removeAll(c.id);
        }
    }
}

} // namespace kovra
