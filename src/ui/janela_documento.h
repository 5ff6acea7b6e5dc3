#pragma once
// The frame of the document windows (invoice, order, quote, service order,
// till): a caption, the tabs of the document's workflow (only the tabs of
// the current step shown, each page built when its tab first shows if the
// configuration wishes), grids whose column layouts are kept per station
// and whose titles start a search, Enter moving to the next control as Tab
// does, Ctrl+Tab, Ctrl+PgDn/PgUp and the tab bar's arrows through the
// step's tabs only, Alt and a letter pressing the button of that letter on
// the page shown whatever control has the focus, and a close that the
// configuration may refuse. Each document window is a configuration: it
// adds its pages and answers the hooks.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QTabWidget;
class QTableView;

namespace krav {

class JanelaDocumento : public QWidget {
public:
    /// `nomeForm`: the placement file's name; `objectName` of the window.
    explicit JanelaDocumento(const QString& nomeForm, QWidget* pai = nullptr);
    ~JanelaDocumento() override;

    /// The caption above the tabs (`Label1`).
    QLabel* Legenda;
    /// The tabs (`PageControl1`).
    QTabWidget* Abas;

    /// Adds a page named `titulo` (also its objectName when none).
    int adicionaAba(QWidget* pagina, const QString& titulo);
    /// Adds the tab `titulo` whose page `monta` builds the first time the
    /// tab shows (or its page is asked for): a window opened for one step
    /// does not pay for the controls of the others. `aoMontarAba` follows.
    int adicionaAba(const QString& titulo, std::function<QWidget*()> monta);
    /// The page of `titulo`, built now if it was not yet.
    QWidget* aba(const QString& titulo);
    /// Builds the page of `titulo` if it was not yet; the page.
    QWidget* montaAba(const QString& titulo);
    bool abaMontada(const QString& titulo) const;
    QString abaAtual() const;
    /// Shows only `visiveis`, in their fixed order, and makes `ativa` current.
    void mostraAbas(const QStringList& visiveis, const QString& ativa);
    void ativaAba(const QString& titulo);

    /// A grid whose column layout is restored now and saved at close while
    /// `salvaColunas()` says so; a click on a title hands its field to
    /// `pesquisa` (empty: the titles do nothing).
    void registraGrade(QTableView* grade, const std::function<void(int coluna)>& pesquisa = {});
    const QList<QTableView*>& grades() const { return grades_; }

    /// Placement and the values of `guardados` restored now and kept
    /// (`ConfiguraPosicaoForm`: with none stored, just below the menu strip).
    void guardaPosicao(const QList<QWidget*>& guardados = {});

protected:
    /// The configuration's answer to a close request (its messages shown).
    virtual bool podeFechar() { return true; }
    /// After a close was allowed, before the window goes.
    virtual void aoFechar() {}
    virtual bool salvaColunas() const { return true; }
    /// A page became the current one: its "show" and its "enter".
    virtual void aoMostrarAba(const QString& titulo) { (void)titulo; }
    /// A page added with its builder was just built (its grids to
    /// register, its tab orders to set).
    virtual void aoMontarAba(const QString& titulo) { (void)titulo; }
    /// Enter in `w`: true when the configuration took it.
    virtual bool enterProprio(QWidget* w) { (void)w; return false; }

    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    /// The next (`passo` 1) or previous (-1) tab shown and enabled, round
    /// past the ends when `circula`; the focus into its page when `focaPagina`.
    void vaiParaAba(int passo, bool circula, bool focaPagina = true);

    QWidget* aba_(const QString& titulo) const;

    struct AbaAdiada {
        QWidget* recipiente;
        std::function<QWidget*()> monta;
        QWidget* pagina;
        bool montando;
    };
    QHash<QString, AbaAdiada> adiadas_;
    QString nomeForm_;
    QList<QTableView*> grades_;
    bool mudandoAbas_ = false;
};

} // namespace krav
