#pragma once
// The delays of the update service, gathered so that tests shorten them,
// with its clock and its random wait.
#include <QtGlobal>
#include <functional>

namespace kovra {

struct MajTimings
{
    // After start: the confirmation of a just-installed update, the first
    // automatic check, then one check an hour.
    int confirmationMs = 12000;
    int premiereVerificationMs = 40000;
    int periodeMs = 3600000;
    // The check asked by a "kovra:...maj..." argument.
    int lienMs = 3000;
    // The automatic check asks the site only this long after its last
    // answer; a postponed build is not proposed again for this long.
    qint64 espacementMs = 6LL * 3600 * 1000;
    qint64 reportMs = 24LL * 3600 * 1000;
    // Limits of one query, of the download's response headers and of a
    // silence between two received chunks.
    int requeteMs = 25000;
    int entetesMs = 60000;
    int silenceMs = 120000;
    // From the installer's start to the end of the process.
    int sortieMs = 4000;
    // Longest wait for the outbox count.
    int fileMs = 5000;
    // How long the message banners stay.
    int infoMs = 6000;
    int echecMs = 8000;
    int installateurMs = 12000;
    int navigateurMs = 20000;

    // Milliseconds since 1970; empty: the system clock.
    std::function<qint64()> maintenant;
    // The wait before a check asked by a notification, in ms; empty: a
    // random whole number of seconds from 0 to 120.
    std::function<int()> attenteNotification;
};

} // namespace kovra
