// The encryption of one document, apart from the main menu that asks for it: the choice of
// the document (its name tested, an older encrypted file of its base offered for
// replacement), the tests of "Criptografar" in their fixed order (the main keys in the public
// listing, a document chosen, the encrypted file already there) and the start of the tool.
// Each step returns an outcome; the window turns outcomes into messages and panel states.
#pragma once

#include "tool/toolcalls.h"

#include <QString>

#include <functional>

namespace tav {

enum class EncryptionStep
{
    // Choosing the document.
    NameTooLong,       // 13 characters or more: the earlier choice stays
    OlderOutput,       // an encrypted file of the document's base is there: the user decides
    NotReplaceable,    // error: why that file could not be replaced (the classic delete refused)
    Chosen,            // the document is accepted
                       // "Criptografar".
    KeyFileUnreadable, // error: why; the file is keyFile
    KeysNotChosen,     // a main-key file is missing or empty
    KeyDeleted,        // the two main keys are not exactly two key lines of the public listing
    KeysListed,        // both main keys are there: the document comes next
    NoDocument,        // no document accepted yet
    OutputExists,      // an encrypted file is there and the user has not agreed to replace it
    Ready,             // the confirmation, then the start
    Started,           // the tool has started (or its launcher said why not)
};

struct EncryptionOutcome
{
    EncryptionStep step = EncryptionStep::Chosen;
    QString error; // the system's reason, for the steps that have one
};

// The document chosen, as the main menu keeps it from the panel to "Criptografar".
struct EncryptionChoice
{
    QString SelectedFile; // the accepted document's name, without folder
    QString SelectedBase; // its name ahead of the first ".", spaces trimmed
    // The folder the document was accepted in: "Criptografar" encrypts that very file, wherever
    // the panel has been moved since.
    QString SelectedFolder;
    // The encrypted file the user agreed to replace when choosing the document: kept in place
    // until the tool's new file takes it, so that a tool given up leaves it whole.
    // "Criptografar" for that very target asks no more, and tells the tool to replace it.
    QString ReplaceAgreed;
};

// One "Criptografar": what its tests found, for the questions and the tool.
struct Encryption
{
    QString signStored, destStored; // the first lines of the main-key files, as stored
    QString sign, dest;             // the same, spaces trimmed
    QString keyFile;                // the main-key file that could not be read
    QString file;                   // the document's name, spaces trimmed
    QString source;                 // its folder, PathSep and file
    QString target;                 // CryptFolder, the base trimmed and ".pgp": the tool's output
    QString existing;               // CryptFolder, the base and ".PGP": what the questions name
    bool replacing = false;         // an encrypted file is there: the tool replaces it
};

// The encrypted file of a document's base: CryptFolder, the base and ".pgp".
QString encryptedFileOf(const QString &base);

// A double click on name in folder: the name tested, the choice made, an older encrypted file
// of its base looked for. NameTooLong leaves the choice as it was; OlderOutput has made it.
EncryptionOutcome chooseDocument(EncryptionChoice &choice, const QString &name, const QString &folder);
// The user's Yes to replacing that older file: NotReplaceable, or Chosen with the agreement
// remembered.
EncryptionOutcome agreeToReplaceOlder(EncryptionChoice &choice);

// "Criptografar" up to the keys: the main-key files read afresh, once (another run of the
// program may have picked; the keys tested are the ones the tool gets), and both keys looked
// for in the public listing. Ends at KeysListed, or at the step that stopped it.
EncryptionOutcome checkMainKeys(Encryption &e);
// Then the document in folder (where it was accepted, or where Dir1 stands before any was):
// NoDocument, OutputExists (the user has not agreed to its replacement yet), or Ready.
EncryptionOutcome checkDocument(Encryption &e, const EncryptionChoice &choice, const QString &folder);
// After the user's Yes to the confirmation: the tool started through run (a test or benchmark
// may stand in for it), replacing an older encrypted file only by renaming its whole new file
// over it. NotReplaceable stops before the start; Started forgets the agreement.
EncryptionOutcome startEncryption(const Encryption &e, EncryptionChoice &choice,
                                  const std::function<void(const ToolCall &)> &run);

} // namespace tav
