#pragma once
// The text of a caught failure for a log line: "code : message" for a
// server-function error, "[domain/code] message" for a backend error, the
// message of any other exception.
#include <QString>
#include <exception>

namespace kovra {

QString texteErreur(const std::exception_ptr &erreur);

} // namespace kovra
