#pragma once
// The template workbook that users download to prepare a contact file: the
// header row of the contact import's columns, a complete sample client and a
// minimal one, written with libxlsxwriter. Read back by contactsDuFichier,
// its header maps each column to the key of the same position.
#include <QByteArray>

namespace kovra::import {

// The workbook's bytes; throws FichierIlisible when it cannot be written
// (no temporary folder, full disk).
QByteArray modeleContactsXlsx();

} // namespace kovra::import
