#pragma once
// The template composer's preview: the message as the customer will see it
// in WhatsApp, one incoming bubble on the chat wallpaper, under the caption
// "Aperçu". From the top of the bubble: the header's media (the chosen
// picture, or a grey box naming the kind of media), the header text in bold,
// the body (a grey placeholder while it is empty), the security line and the
// footer in small grey type, and the buttons, one per line, in WhatsApp's
// link blue. The composer gives it new values at every keystroke; the
// colours are those of the conversation's bubbles (CouleursBulle).
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace kovra {

class BlocMediaApercu;

class TemplatePreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLargeurBulle = 320;
    static inline const QColor kBleuLien = QColor(0x00, 0xA5, 0xF4);
    static inline const QString kPlaceholder = QStringLiteral("Votre message apparaîtra ici…");

    struct Values
    {
        QString headerType = QStringLiteral("none"); // none, text, image, video, document, location
        QString headerText;                          // as typed
        QByteArray sampleBytes;
        QString body; // as typed
        std::optional<QString> security;
        std::optional<QString> footer;
        // (button type, trimmed label): quickReply, url, urlDynamic, phone, copyCode.
        QList<QPair<QString, QString>> buttons;

        friend bool operator==(const Values &, const Values &) = default;
    };

    explicit TemplatePreview(QWidget *parent = nullptr);

    void setValues(const Values &values);
    const Values &values() const { return values_; }

    // What the bubble shows now (tests read them).
    QString texteEntete() const;
    QString texteCorps() const;
    bool corpsVide() const;
    QStringList libellesBoutons() const;
    // "IMAGE", "VIDÉO" or "DOCUMENT" for a grey media box, "photo" for the
    // picture itself, empty without media block.
    QString media() const;

private:
    void reconstruireBoutons();

    Values values_;
    bool premier_ = true;
    QFrame *bulle_ = nullptr;
    BlocMediaApercu *media_ = nullptr;
    QLabel *entete_ = nullptr;
    QLabel *corps_ = nullptr;
    QLabel *securite_ = nullptr;
    QLabel *pied_ = nullptr;
    QWidget *boutons_ = nullptr;
    QVBoxLayout *lignesBoutons_ = nullptr;
};

} // namespace kovra
