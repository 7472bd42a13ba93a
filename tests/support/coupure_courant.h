#pragma once
// A power cut for tests: a SQLite file layer, registered as the default one
// while an instance lives, that remembers what each database file and its
// log held when they were last flushed to disk. couper() puts every file
// back in that state, as a machine losing its power would find them, and
// from then on drops whatever the program still writes (its connections may
// close as they like: nothing they write lands). retablir() lets writes land
// again, for the "restarted machine" to open the files. disquePlein() makes
// the writes to some files fail as on a full disk.
//
// Only the files SQLite flushes (databases, their logs and journals) are
// followed; the shared memory index is rebuilt from the log at the next
// opening, as after a real cut.
#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <map>
#include <new>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace kovra::test {

class CoupureDeCourant
{
public:
    CoupureDeCourant()
    {
        Etat &e = etat();
        std::lock_guard lock(e.mutex);
        e.reel = sqlite3_vfs_find(nullptr);
        e.fichiers.clear();
        e.coupe = false;
        e.plein.clear();
        sqlite3_vfs &v = e.vfs;
        v = sqlite3_vfs{};
        v.iVersion = 2;
        v.szOsFile = int(sizeof(Fichier)) + e.reel->szOsFile;
        v.mxPathname = e.reel->mxPathname;
        v.zName = "kovra-coupure";
        v.xOpen = &ouvrir;
        v.xDelete = &supprimer;
        v.xAccess = [](sqlite3_vfs *, const char *n, int f, int *r) { return reel()->xAccess(reel(), n, f, r); };
        v.xFullPathname = [](sqlite3_vfs *, const char *n, int m, char *o) {
            return reel()->xFullPathname(reel(), n, m, o);
        };
        v.xDlOpen = [](sqlite3_vfs *, const char *n) { return reel()->xDlOpen(reel(), n); };
        v.xDlError = [](sqlite3_vfs *, int n, char *m) { reel()->xDlError(reel(), n, m); };
        v.xDlSym = [](sqlite3_vfs *, void *h, const char *s) { return reel()->xDlSym(reel(), h, s); };
        v.xDlClose = [](sqlite3_vfs *, void *h) { reel()->xDlClose(reel(), h); };
        v.xRandomness = [](sqlite3_vfs *, int n, char *o) { return reel()->xRandomness(reel(), n, o); };
        v.xSleep = [](sqlite3_vfs *, int us) { return reel()->xSleep(reel(), us); };
        v.xCurrentTime = [](sqlite3_vfs *, double *t) { return reel()->xCurrentTime(reel(), t); };
        v.xGetLastError = [](sqlite3_vfs *, int n, char *m) { return reel()->xGetLastError(reel(), n, m); };
        v.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *t) {
            return reel()->xCurrentTimeInt64(reel(), t);
        };
        sqlite3_vfs_register(&v, 1);
    }

    // The layer stays in memory (a connection of an earlier test may still
    // point at it); only the default goes back to the real one.
    ~CoupureDeCourant()
    {
        sqlite3_vfs_unregister(&etat().vfs);
        sqlite3_vfs_register(etat().reel, 1);
    }

    CoupureDeCourant(const CoupureDeCourant &) = delete;
    CoupureDeCourant &operator=(const CoupureDeCourant &) = delete;

    void couper()
    {
        Etat &e = etat();
        std::lock_guard lock(e.mutex);
        e.coupe = true;
        for (auto &[chemin, suivi] : e.fichiers) {
            std::vector<char> place(size_t(e.reel->szOsFile));
            auto *f = reinterpret_cast<sqlite3_file *>(place.data());
            int flags = 0;
            if (e.reel->xOpen(e.reel, chemin.c_str(), f, SQLITE_OPEN_READWRITE | suivi.sorte, &flags) != SQLITE_OK)
                continue;
            // Undone from the last write back, then cut to the size it had.
            for (auto it = suivi.avant.rbegin(); it != suivi.avant.rend(); ++it)
                f->pMethods->xWrite(f, it->second.constData(), int(it->second.size()), it->first);
            f->pMethods->xTruncate(f, suivi.tailleSure);
            f->pMethods->xClose(f);
            suivi.avant.clear();
        }
    }

    void retablir()
    {
        Etat &e = etat();
        std::lock_guard lock(e.mutex);
        e.coupe = false;
        e.fichiers.clear();
    }

    // From now on, writes to followed files whose path ends with `fin` fail
    // as on a full disk; an empty `fin` lets them land again.
    void disquePlein(std::string fin)
    {
        Etat &e = etat();
        std::lock_guard lock(e.mutex);
        e.plein = std::move(fin);
    }

    // How many times a followed file whose path ends with `fin` was flushed.
    int flushes(const std::string &fin) const
    {
        Etat &e = etat();
        std::lock_guard lock(e.mutex);
        int n = 0;
        for (const auto &[chemin, suivi] : e.fichiers) {
            if (chemin.size() >= fin.size() && chemin.compare(chemin.size() - fin.size(), fin.size(), fin) == 0)
                n += suivi.flushes;
        }
        return n;
    }

private:
    struct Suivi
    {
        int sorte = SQLITE_OPEN_MAIN_DB;                       // what SQLite opened it as
        sqlite3_int64 tailleSure = 0;                          // size at the last flush
        std::vector<std::pair<sqlite3_int64, QByteArray>> avant; // what writes since then replaced
        int flushes = 0;
    };

    struct Fichier
    {
        sqlite3_file base;
        sqlite3_file *reel;
        std::string chemin; // empty: not followed
    };

    struct Etat
    {
        std::mutex mutex;
        sqlite3_vfs vfs{};
        sqlite3_vfs *reel = nullptr;
        std::map<std::string, Suivi> fichiers;
        bool coupe = false;
        std::string plein; // see disquePlein()
    };

    static Etat &etat()
    {
        static Etat e;
        return e;
    }
    static sqlite3_vfs *reel() { return etat().reel; }
    static Fichier *de(sqlite3_file *f) { return reinterpret_cast<Fichier *>(f); }

    // What the range [from, from + n) of the file held, as far as it exists.
    static void garderAvant(Fichier *f, Suivi &suivi, sqlite3_int64 from, sqlite3_int64 n)
    {
        sqlite3_int64 taille = 0;
        f->reel->pMethods->xFileSize(f->reel, &taille);
        const sqlite3_int64 fin = std::min(taille, from + n);
        if (fin <= from)
            return;
        QByteArray avant(int(fin - from), Qt::Uninitialized);
        f->reel->pMethods->xRead(f->reel, avant.data(), int(avant.size()), from);
        suivi.avant.emplace_back(from, std::move(avant));
    }

    static int ouvrir(sqlite3_vfs *, const char *nom, sqlite3_file *file, int flags, int *outFlags)
    {
        Fichier *f = de(file);
        f->base.pMethods = nullptr;
        f->reel = reinterpret_cast<sqlite3_file *>(f + 1);
        new (&f->chemin) std::string();
        const int rc = reel()->xOpen(reel(), nom, f->reel, flags, outFlags);
        if (rc != SQLITE_OK) {
            f->chemin.~basic_string();
            return rc;
        }
        static const sqlite3_io_methods methodes = {
            2,
            &fermer,
            [](sqlite3_file *x, void *b, int n, sqlite3_int64 o) { return de(x)->reel->pMethods->xRead(de(x)->reel, b, n, o); },
            &ecrire,
            &tronquer,
            &flusher,
            [](sqlite3_file *x, sqlite3_int64 *t) { return de(x)->reel->pMethods->xFileSize(de(x)->reel, t); },
            [](sqlite3_file *x, int l) { return de(x)->reel->pMethods->xLock(de(x)->reel, l); },
            [](sqlite3_file *x, int l) { return de(x)->reel->pMethods->xUnlock(de(x)->reel, l); },
            [](sqlite3_file *x, int *r) { return de(x)->reel->pMethods->xCheckReservedLock(de(x)->reel, r); },
            [](sqlite3_file *x, int op, void *a) { return de(x)->reel->pMethods->xFileControl(de(x)->reel, op, a); },
            [](sqlite3_file *x) { return de(x)->reel->pMethods->xSectorSize(de(x)->reel); },
            [](sqlite3_file *x) { return de(x)->reel->pMethods->xDeviceCharacteristics(de(x)->reel); },
            [](sqlite3_file *x, int p, int s, int e, void volatile **m) {
                return de(x)->reel->pMethods->xShmMap(de(x)->reel, p, s, e, m);
            },
            [](sqlite3_file *x, int o, int n, int fl) { return de(x)->reel->pMethods->xShmLock(de(x)->reel, o, n, fl); },
            [](sqlite3_file *x) { de(x)->reel->pMethods->xShmBarrier(de(x)->reel); },
            [](sqlite3_file *x, int d) { return de(x)->reel->pMethods->xShmUnmap(de(x)->reel, d); },
            nullptr,
            nullptr,
        };
        f->base.pMethods = &methodes;
        const int sorte = flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL);
        if (nom && sorte) {
            f->chemin = nom;
            Etat &e = etat();
            std::lock_guard lock(e.mutex);
            if (!e.fichiers.contains(f->chemin)) {
                Suivi &suivi = e.fichiers[f->chemin];
                suivi.sorte = sorte;
                f->reel->pMethods->xFileSize(f->reel, &suivi.tailleSure);
            }
        }
        return SQLITE_OK;
    }

    static int fermer(sqlite3_file *x)
    {
        Fichier *f = de(x);
        const int rc = f->reel->pMethods ? f->reel->pMethods->xClose(f->reel) : SQLITE_OK;
        f->chemin.~basic_string();
        return rc;
    }

    static int ecrire(sqlite3_file *x, const void *b, int n, sqlite3_int64 o)
    {
        Fichier *f = de(x);
        if (!f->chemin.empty()) {
            Etat &e = etat();
            std::lock_guard lock(e.mutex);
            if (e.coupe)
                return SQLITE_OK;
            if (!e.plein.empty() && f->chemin.ends_with(e.plein))
                return SQLITE_FULL;
            garderAvant(f, e.fichiers[f->chemin], o, n);
        }
        return f->reel->pMethods->xWrite(f->reel, b, n, o);
    }

    static int tronquer(sqlite3_file *x, sqlite3_int64 taille)
    {
        Fichier *f = de(x);
        if (!f->chemin.empty()) {
            Etat &e = etat();
            std::lock_guard lock(e.mutex);
            if (e.coupe)
                return SQLITE_OK;
            sqlite3_int64 actuelle = 0;
            f->reel->pMethods->xFileSize(f->reel, &actuelle);
            garderAvant(f, e.fichiers[f->chemin], taille, actuelle - taille);
        }
        return f->reel->pMethods->xTruncate(f->reel, taille);
    }

    static int flusher(sqlite3_file *x, int flags)
    {
        Fichier *f = de(x);
        if (!f->chemin.empty()) {
            Etat &e = etat();
            std::lock_guard lock(e.mutex);
            if (e.coupe)
                return SQLITE_OK;
            Suivi &suivi = e.fichiers[f->chemin];
            suivi.avant.clear();
            f->reel->pMethods->xFileSize(f->reel, &suivi.tailleSure);
            ++suivi.flushes;
        }
        return f->reel->pMethods->xSync(f->reel, flags);
    }

    static int supprimer(sqlite3_vfs *, const char *nom, int syncDir)
    {
        Etat &e = etat();
        {
            std::lock_guard lock(e.mutex);
            if (e.coupe && e.fichiers.contains(nom))
                return SQLITE_OK;
            e.fichiers.erase(nom);
        }
        return reel()->xDelete(reel(), nom, syncDir);
    }
};

} // namespace kovra::test
