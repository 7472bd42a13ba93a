#pragma once
// Server side of the reminder functions on the embedded backend. Their
// effects on the documents are fully fixed, so they are served here; the
// delivery of due reminders (the alert of a manual one, the automatic
// e-mail or WhatsApp send) belongs to a server with those channels and is
// not done: a pending reminder stays pending until a user closes it.
//
//   "saveReminder"   {conversationId, channel, dueAtMs, subject, body, note,
//                     assignedTo?, templateName?, templateLang?, templateParams?}
//                    -> {"id"}    a pending reminder, the contact copied from
//                                 the conversation, assigned to the caller
//                                 unless another agent is named
//   "closeReminder"  {id, done, outcome, nextDueAtMs?} -> null
//                    done or skipped, stamped; with a next time a new
//                    pending reminder for the same contact, in one commit
//   "cancelReminder" {id, reason}  -> null    canceled, stamped, reason kept
//   "deleteReminder" {id}          -> null    administrators, closed reminders
//
// The caller's workspace comes from the token's server-set claim and his
// role from his member document (which only administrators write). A
// "commercial" acts only on reminders assigned to him and assigns none to
// others. Closing and cancelling need a pending reminder, deleting a closed
// one; a reminder changed meanwhile by someone else is refused, never
// overwritten.
#include "platform/backend/embedded/embedded_backend.h"

namespace kovra {

void registerReminderFunctions(backend::EmbeddedBackend &backend);

} // namespace kovra
