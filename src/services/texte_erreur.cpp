#include "services/texte_erreur.h"

#include "data/callable_client.h"
#include "platform/backend/backend_error.h"
#include "platform/secrets/secret_store.h"

namespace kovra {

QString texteErreur(const std::exception_ptr &erreur)
{
    if (!erreur)
        return QStringLiteral("erreur inconnue");
    try {
        std::rethrow_exception(erreur);
    } catch (const CallableException &e) {
        return e.toString();
    } catch (const backend::BackendException &e) {
        return e.error().toString();
    } catch (const SecretStoreError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("erreur inconnue");
}

} // namespace kovra
