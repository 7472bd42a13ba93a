#pragma once
// The published presentation of a workspace's team: a plain GET of
// "<server functions address>/equipe?t=<workspace>&format=json" (no
// identity token), answered with a JSON object; see EquipePubliee. It is
// read each time a team view opens; nothing is cached.
#include "models/equipe_publiee.h"

#include <QCoroTask>
#include <QString>
#include <exception>

namespace kovra {

struct EquipeTimings
{
    int delaiMs = 30000;
};

// Why the team could not be read.
class EquipeIndisponible : public std::exception
{
public:
    enum class Genre {
        Reseau,     // no answer (network, host)
        Delai,      // no answer within the time limit
        Statut,     // an answer other than 200
        NonPubliee, // the server does not publish this list (404, 405, 501, 503)
        Format,     // a body that is not a JSON object
    };

    EquipeIndisponible(Genre genre, QString detail, int statut = 0);
    Genre genre() const { return genre_; }
    int statut() const { return statut_; }
    const QString &detail() const { return detail_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    Genre genre_;
    QString detail_;
    int statut_;
    QByteArray what_;
};

class EquipeRepository
{
public:
    // `adresseFonctions` empty: the application's server functions address.
    explicit EquipeRepository(QString adresseFonctions = {}, EquipeTimings timings = {});

    // Throws EquipeIndisponible.
    QCoro::Task<EquipePubliee> lire(QString tenantId) const;

    QString adresse(const QString &tenantId) const;

private:
    QString base_;
    EquipeTimings timings_;
};

} // namespace kovra
