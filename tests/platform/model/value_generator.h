#pragma once
// Random values of every storable type, drawn from small domains so that
// equal and near-equal values (1 and 1.0, integers around 2^53 and 2^63,
// strings differing by a NUL or a surrogate pair) come up often.
#include "platform/backend/model/value.h"

#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace kovra::test {

class ValueGenerator
{
public:
    explicit ValueGenerator(quint32 seed) : rng_(seed) {}

    int below(int n) { return int(rng_.bounded(quint32(n))); }
    bool chance(int percent) { return below(100) < percent; }

    backend::Value number()
    {
        using backend::Value;
        static const qint64 ints[] = {0,
                                      1,
                                      -1,
                                      2,
                                      7,
                                      (qint64(1) << 53) - 1,
                                      qint64(1) << 53,
                                      (qint64(1) << 53) + 1,
                                      (qint64(1) << 53) + 2,
                                      -(qint64(1) << 53) - 1,
                                      std::numeric_limits<qint64>::max(),
                                      std::numeric_limits<qint64>::max() - 1,
                                      std::numeric_limits<qint64>::min(),
                                      std::numeric_limits<qint64>::min() + 1,
                                      qint64(1) << 62};
        static const double doubles[] = {0.0,
                                         -0.0,
                                         1.0,
                                         -1.0,
                                         0.5,
                                         2.0,
                                         -2.5,
                                         9007199254740992.0,
                                         9007199254740994.0,
                                         9223372036854775808.0,
                                         -9223372036854775808.0,
                                         4611686018427387904.0,
                                         1e300,
                                         -1e-300,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN()};
        switch (below(4)) {
        case 0: return Value(ints[below(int(std::size(ints)))]);
        case 1: return Value(doubles[below(int(std::size(doubles)))]);
        case 2: return Value(qint64(below(7)) - 3);
        default: return Value(double(below(7) - 3) / (chance(50) ? 1.0 : 2.0));
        }
    }

    QString string()
    {
        static const char16_t alphabet[] = {u'a', u'b', u'A', u'\0', u'/', u'\u00e9', u'\ue000', u'\uffff'};
        QString s;
        const int n = below(4);
        for (int i = 0; i < n; ++i) {
            if (chance(15)) {
                s += QChar(0xD83D); // U+1F600, a surrogate pair
                s += QChar(0xDE00);
            } else {
                s += QChar(alphabet[below(int(std::size(alphabet)))]);
            }
        }
        return s;
    }

    backend::Value scalar()
    {
        using namespace backend;
        switch (below(11)) {
        case 0: return Value();
        case 1: return Value(chance(50));
        case 2:
        case 3: return number();
        case 4: return Value(Timestamp{qint64(below(5)) - 2, qint32(below(3)) * 500'000});
        case 5: return Value(PendingServerTimestamp{Timestamp{qint64(below(3)), qint32(below(2)) * 1000}});
        case 6:
        case 7: return Value(string());
        case 8: {
            QByteArray b;
            const int n = below(3);
            for (int i = 0; i < n; ++i)
                b.append(char(below(3) == 0 ? 0 : (below(2) ? 0xFF : 'x')));
            return Value::bytes(b);
        }
        case 9: {
            static const char *paths[] = {"a/b", "a/z", "a-/a", "a/b/c/d", "b/a", "a/b/c/a"};
            return Value::reference(QString::fromUtf8(paths[below(int(std::size(paths)))]));
        }
        default: return Value(GeoPoint{double(below(3)) - 1, double(below(3)) - 1});
        }
    }

    backend::Value any(int depth = 0)
    {
        using namespace backend;
        const int roll = below(100);
        if (depth < 2 && roll < 10) {
            Array a;
            const int n = below(3);
            for (int i = 0; i < n; ++i)
                a.push_back(any(depth + 1));
            return Value(std::move(a));
        }
        if (depth < 2 && roll < 18) {
            Map m;
            const int n = below(3);
            for (int i = 0; i < n; ++i)
                m.insert_or_assign(mapKey(), any(depth + 1));
            return Value(std::move(m));
        }
        return scalar();
    }

    // Storable documents refuse empty field names; order tests want them.
    bool emptyKeys = true;

private:
    QString mapKey()
    {
        const QString k = string();
        return k.isEmpty() && !emptyKeys ? QStringLiteral("k") : k;
    }

    QRandomGenerator rng_;
};

} // namespace kovra::test
