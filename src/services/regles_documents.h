#pragma once
// The document database's rules that go beyond the default ones (workspace
// members read and write their workspace): those of the application's own
// collections, installed on the embedded server at start-up.
//
// tenants/<t>/liensInternes: administrators read and write every link; any
// other member reads only a link that names him in "agents" (a listing must
// itself be filtered on "agents" containing him) and writes none.
// tenants/<t>/reminders: members read; only the reminder functions write.
// modelesPartages (the shared template library): every signed-in user reads,
// the operator (estOperateur) alone writes.
// tenants/<t>/users/<uid> and tenants/<t>/comptesSupprimes: written by the
// account functions only (an administrator's client may still keep the
// branch mirrors "relationCities" and "cashCities" of an account).
// tenants/<t>/catalog and tenants/<t>/categories: written by administrators
// and by holders of "canCatalogue", read from the writer's account document
// at each write so that a withdrawn right stops writes at once.
// tenants/<t>/reports (contact reports): any member files one, "open" and
// under his own uid, with the fields of a report only; administrators and
// holders of "canTicketsOperations" (not the role "presence"), access on,
// read them and change only "status" ("open"/"done"), "handledAt" and
// "handledBy"; nobody deletes one.
// tenants/<t>/templateMeta/<template name>: members read; administrators and
// holders of "canModelesWhatsapp" (read the same way) write its "shortcut"
// only, and delete a document that holds nothing else.
//
// regles_documents.rules, beside this file, writes the same rules (with the
// defaults of AccessRules) for the hosted database: a change here goes there
// too (regles_documents_fichier_test holds the two together).
#include "platform/backend/embedded/documents/access_rules.h"

namespace kovra {

backend::RuleHook reglesDocuments();

} // namespace kovra
