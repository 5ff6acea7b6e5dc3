// The kept-values dialogs of a document: headless through the scripted
// dialogs service, and once with the keyboard on a shown window.

#include "fatura_fixture.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "core/extenso.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/gravacao/transporte_nota.h"

#include "../support/dialogos_roteiro.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

using Valores = std::vector<std::pair<const char*, QString>>;

// Returns void because ASSERT_TRUE needs it. A missing box ends this helper with a failure and
// leaves the later values unset, but the calling handler still goes on to its next step.
void preenche(QDialog& d, const Valores& valores)
{
    for (const auto& [nome, v] : valores) {
        auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(nome));
        ASSERT_TRUE(e) << nome;
        e->setText(v);
    }
}

// Setting the index from code does not emit activated, which Qt keeps for a user's pick, so the
// signal is sent by hand for handlers that listen to it. An index of -1 leaves the list with no
// choice.
void escolhe(QDialog& d, const char* nome, int i)
{
    auto* cb = d.findChild<QComboBox*>(QString::fromLatin1(nome));
    ASSERT_TRUE(cb) << nome;
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

// The click runs the confirmation before it returns, so the result can be read at once. It is
// Accepted only when the dialog took the values; after a refusal the window stays open and the
// handler can correct a box and click again.
int clicaOk(QDialog& d)
{
    d.findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    return d.result();
}

// Reads what the box shows at this moment, not the value kept by the dialog's holder, so a handler
// can check both the opening state and the effect of a step.
QString texto(QDialog& d, const char* nome)
{
    return d.findChild<QLineEdit*>(QString::fromLatin1(nome))->text();
}

// The entry date is the one departure dates are compared with, and the freight code 9, the species
// and the brand are starting values that the tests expect to see replaced, cleared or kept.
DadosTransporte dadosBase()
{
    DadosTransporte t;
    t.trCodigo = 2;
    t.frtCifFob = 9;
    t.dtEntrada = QDate(2026, 3, 10);
    t.especVolu = QStringLiteral("CX");
    t.marca = QStringLiteral("ACME");
    return t;
}

// The order matters: the tests choose by list position, so index 1 is the carrier with code 2,
// whose plate and state are then copied to the boxes.
std::vector<TransportadoraLista> transportadoras()
{
    return {{1, QStringLiteral("RAPIDO SUL"), QStringLiteral("ABC1234"), QStringLiteral("RS")},
            {2, QStringLiteral("DESTINATARIO"), QStringLiteral("XYZ9876"), QStringLiteral("SC")}};
}

} // namespace

TEST(DialogosNota, PlacaKiloPropoePlacaEZeraKm)
{
    DialogosNota dn;
    DialogosRoteiro r;
    // Handlers are queued before the dialog is opened; each showing takes the next one, and what
    // the handler returns decides whether the call reports a confirmation.
    r.dialogo(QStringLiteral("TFoPlacaKilo"), [](QDialog& d) {
        EXPECT_EQ(texto(d, "Edit1"), QStringLiteral("ABC1234"));
        EXPECT_EQ(texto(d, "Edit2"), QString());
        preenche(d, {{"Edit2", QStringLiteral("15300")}});
        return clicaOk(d);
    });
    r.dialogo(QStringLiteral("TFoPlacaKilo"), [](QDialog& d) {
        EXPECT_EQ(texto(d, "Edit2"), QString()); // a new showing starts with no mileage
        d.reject();
        return d.result();
    });
    EXPECT_TRUE(dn.mostraPlacaKilo(QStringLiteral("ABC1234")));
    // read after the window closed, by the later steps of the same sale
    EXPECT_EQ(dn.linhaPlacaKilo(), QStringLiteral("Placa: ABC1234  Km: 15300"));
    EXPECT_FALSE(dn.mostraPlacaKilo(QStringLiteral("ABC1234")));
    // Closing without confirming still replaces the kept line: the 15300 of the first showing is
    // gone, because the mileage was emptied when the window opened again.
    EXPECT_EQ(dn.linhaPlacaKilo(), QStringLiteral("Placa: ABC1234  Km: "));
}

TEST(DialogosNota, ComplementaresEntregaEValoresMantidos)
{
    // An empty complement drops out together with its separator, so no double dash is left between
    // number and city.
    EXPECT_EQ(LinhaEntrega("RUA A", "10", "", "LAGES", "SC"), QStringLiteral("ENTREGA: RUA A, 10 - LAGES - SC"));
    EXPECT_EQ(LinhaEntrega("RUA A", "10", "FUNDOS", "LAGES", "SC"),
              QStringLiteral("ENTREGA: RUA A, 10 - FUNDOS - LAGES - SC"));

    DialogosNota dn;
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TFoDadosComplementares"), [](QDialog& d) {
        auto* rotulo = d.findChild<QLabel*>(QStringLiteral("rotulo_DBLookupComboBox1"));
        // Asks whether the widget would be visible once the dialog is, so a hidden row can be
        // checked without showing the window.
        EXPECT_FALSE(rotulo->isVisibleTo(&d));
        EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("Edit3"))->isVisibleTo(&d));
        preenche(d, {{"Edit1", QStringLiteral("LINHA UM")}, {"Edit2", QStringLiteral("LINHA DOIS")}});
        return clicaOk(d);
    });
    r.dialogo(QStringLiteral("TFoDadosComplementares"), [](QDialog& d) {
        EXPECT_EQ(texto(d, "Edit2"), QStringLiteral("LINHA DOIS")); // kept from the earlier document
        auto* lista = d.findChild<QComboBox*>(QStringLiteral("DBLookupComboBox1"));
        EXPECT_TRUE(lista->isVisibleTo(&d));
        d.show();
        lista->setFocus();
        escolhe(d, "DBLookupComboBox1", 1);
        // leaving the list rebuilds the first line
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The event is delivered directly and handled before the call returns, so the rebuilt line
        // can be checked right after it.
        QApplication::sendEvent(lista, &enter);
        EXPECT_EQ(texto(d, "Edit1"), QStringLiteral("ENTREGA: AV B, 20 - SALA 3 - JOINVILLE - SC"));
        return clicaOk(d);
    });
    // Document kind 1 has no delivery addresses to offer, and the list stays hidden; kind 73 below
    // shows it, filled with the addresses passed in.
    EXPECT_TRUE(dn.mostraDadosComplementares(1, {}));
    EXPECT_EQ(dn.dadosComplementares.valor(QStringLiteral("Edit1")), QStringLiteral("LINHA UM"));
    // The same holder is used for both showings: the second line typed for kind 1 is still there,
    // while the first is replaced by the address chosen at index 1.
    EXPECT_TRUE(dn.mostraDadosComplementares(
        73, {{1, "RUA A", "10", "", "LAGES", "SC"}, {2, "AV B", "20", "SALA 3", "JOINVILLE", "SC"}}));
    EXPECT_EQ(dn.dadosComplementares.valor(QStringLiteral("Edit1")),
              QStringLiteral("ENTREGA: AV B, 20 - SALA 3 - JOINVILLE - SC"));
}

// The window is kept between showings; each opens as a new one would:
// the holder's values, choices, rows shown and states, refused until
// confirmed, the focus on the first box.
TEST(DialogosNota, JanelaMantidaReabreComoNova)
{
    // Each box starts in a state that is changed later: Edit1 is limited to five characters, Edit2
    // is hidden, the list has two entries and Edit3 is read-only.
    DialogoValores v(QStringLiteral("TfoTeste"), QStringLiteral("Teste"),
                     {campos::campo("Edit1", "Um", 5), campos::oculto(campos::campo("Edit2", "Dois")),
                      campos::lista("Lista", "Lista", {QStringLiteral("A"), QStringLiteral("B")}),
                      campos::somenteLeitura(campos::campo("Edit3", "Tres"))});
    // Returning a box name refuses the confirmation on account of that box; nullopt lets the
    // dialog close as accepted.
    v.aoConfirmar = [](DialogoValores& d) -> std::optional<QString> {
        if (d.valor(QStringLiteral("Edit1")).isEmpty())
            return QStringLiteral("Edit1");
        return std::nullopt;
    };
    // Keeps the address of the first window so later showings can tell whether the same one was
    // used again.
    QDialog* primeira = nullptr;
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoTeste"), [&](QDialog& d) {
            primeira = &d;
            EXPECT_NE(clicaOk(d), QDialog::Accepted); // Edit1 empty: refused
            return QDialog::Rejected;
        });
        EXPECT_FALSE(v.mostra());
    }
    // These changes are made while the window is closed and must all appear when it opens again.
    // The seven letters come up as ABCDE because of the limit of five.
    v.define(QStringLiteral("Edit1"), QStringLiteral("ABCDEFG"));
    v.mostraCampo(QStringLiteral("Edit2"), true);
    v.defineItens(QStringLiteral("Lista"), {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    // The items have to be replaced first: index 2 exists only in the new list of three.
    v.defineEscolha(QStringLiteral("Lista"), 2);
    v.habilitaCampo(QStringLiteral("Edit3"), true);
    v.defineTextoOk(QStringLiteral("Gravar"));
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoTeste"), [&](QDialog& d) {
            EXPECT_EQ(&d, primeira);
            // A reused window must not carry an earlier result into the new showing, or a refused
            // click could be read as accepted.
            EXPECT_EQ(d.result(), QDialog::Rejected);
            EXPECT_EQ(texto(d, "Edit1"), QStringLiteral("ABCDE"));
            EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->isVisibleTo(&d));
            auto* lista = d.findChild<QComboBox*>(QStringLiteral("Lista"));
            EXPECT_EQ(lista->count(), 3);
            EXPECT_EQ(lista->currentText(), QStringLiteral("Z"));
            EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("Edit3"))->isReadOnly());
            EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("btOK"))->text(), QStringLiteral("Gravar"));
            EXPECT_EQ(d.focusWidget(), d.findChild<QLineEdit*>(QStringLiteral("Edit1")));
            preenche(d, {{"Edit1", QString()}});
            // Takes the focus off the opening box before the refusal, so the next showing has to
            // set its own starting focus instead of inheriting a fitting one.
            d.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setFocus();
            EXPECT_NE(clicaOk(d), QDialog::Accepted);
            // Typed after the refused click and before a rejected close, so the value reaches the
            // holder by the closing itself and not by a confirmation.
            preenche(d, {{"Edit1", QStringLiteral("OK")}});
            return QDialog::Rejected;
        });
        EXPECT_FALSE(v.mostra());
    }
    EXPECT_EQ(v.valor(QStringLiteral("Edit1")), QStringLiteral("OK")); // kept however it closed
    // The row was shown last time, which proves that the kept window can also hide a row again.
    v.mostraCampo(QStringLiteral("Edit2"), false);
    v.focoInicial = QStringLiteral("Lista");
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoTeste"), [&](QDialog& d) {
        EXPECT_EQ(&d, primeira);
        EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->isVisibleTo(&d));
        EXPECT_EQ(d.focusWidget(), d.findChild<QComboBox*>(QStringLiteral("Lista")));
        return clicaOk(d);
    });
    // Accepted now because Edit1 still holds the text typed before the rejected close.
    EXPECT_TRUE(v.mostra());
    // A copy answers to itself, never through the first holder's window.
    DialogoValores copia = v;
    DialogosRoteiro r2;
    r2.dialogo(QStringLiteral("TfoTeste"), [&](QDialog& d) {
        // The first holder is still alive with its window, so a different address means the copy
        // made a window of its own.
        EXPECT_NE(&d, primeira);
        preenche(d, {{"Edit1", QStringLiteral("COPIA")}});
        return clicaOk(d);
    });
    EXPECT_TRUE(copia.mostra());
    EXPECT_EQ(copia.valor(QStringLiteral("Edit1")), QStringLiteral("COPIA"));
    // Values are separate as well: confirming the copy leaves the text in the first holder
    // unchanged.
    EXPECT_EQ(v.valor(QStringLiteral("Edit1")), QStringLiteral("OK"));
}

// A grid's number columns are right-aligned, the others left as before,
// also when the rows are filled again for a later showing.
TEST(DialogosNota, GradeAlinhaAsColunasDeNumerosADireita)
{
    // Column positions count from zero, so 1 and 2 mark the value and the delay, and the document
    // number in column 0 stays as text.
    DialogoValores v(QStringLiteral("TfoTeste"), QStringLiteral("Teste"),
                     {campos::numeros(campos::grade("Lista", "", {QStringLiteral("Duplicata"), QStringLiteral("Valor"),
                                                                  QStringLiteral("Atraso")}),
                                      {1, 2})});
    // The second pass fills the same grid again with another value, so the alignment must be
    // applied to the new cells and not only when the grid is first built.
    for (const char* valor : {"1.234,50", "7,00"}) {
        v.defineLinhas(QStringLiteral("Lista"), {{QStringLiteral("A-1"), QString::fromLatin1(valor), QStringLiteral("3")}});
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoTeste"), [&](QDialog& d) {
            auto* t = d.findChild<QTableWidget*>(QStringLiteral("Lista"));
            EXPECT_EQ(t->item(0, 1)->text(), QString::fromLatin1(valor));
            // Masking out the vertical part leaves 0 when no horizontal alignment was set on the
            // cell.
            EXPECT_EQ(t->item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, 0) << "text keeps the default";
            for (int k : {1, 2})
                EXPECT_EQ(t->item(0, k)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter)) << k;
            return clicaOk(d);
        });
        EXPECT_TRUE(v.mostra());
    }
}

TEST(DialogosNota, ConsumidorExigeCpfSoEm10E126)
{
    // The values are taken by position: the first becomes the name box. The CPF is not among them,
    // so its box has to be typed in.
    const QStringList cliente{"JOAO", "RUA C", "5", "CENTRO", "LAGES", "SC", "", "ISENTO", "4999", "88500000"};
    DialogosNota dn;
    QString cpf = QStringLiteral("antes");
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoDadosConsumidor"), [](QDialog& d) {
            EXPECT_EQ(texto(d, "edNome"), QStringLiteral("JOAO"));
            // The refusal leaves the window open, so the same handler can type the CPF and confirm
            // in one showing.
            EXPECT_NE(clicaOk(d), QDialog::Accepted); // empty CPF: stays open
            preenche(d, {{"edCgc", QStringLiteral("52998224725")}});
            return clicaOk(d);
        });
        EXPECT_TRUE(dn.mostraDadosConsumidor(10, cliente, &cpf));
        EXPECT_EQ(cpf, QStringLiteral("52998224725"));
    }
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TfoDadosConsumidor"), [](QDialog& d) {
            EXPECT_EQ(texto(d, "edCgc"), QString()); // emptied at every showing
            return clicaOk(d);
        });
        cpf = QStringLiteral("antes");
        EXPECT_TRUE(dn.mostraDadosConsumidor(121, cliente, &cpf));
        // Kind 121 accepts an empty CPF, and the caller's variable then keeps its earlier text
        // instead of being cleared.
        EXPECT_EQ(cpf, QStringLiteral("antes"));
    }
    // the CPF box keeps the focus on a wrong digit (with the message) and,
    // silently, when empty
    DialogosRoteiro r;
    // Only one message is scripted, for the wrong digit; the empty box must keep the focus without
    // a message.
    r.mensagem(Casa::contem("CPF Invalido"), Botao::Ok);
    // Only the last digit is wrong: the weighted sum for the second check digit is 347, which
    // leaves 6 when divided by 11, so the digit must be 11 - 6 = 5, not 4.
    dn.dadosConsumidor.define(QStringLiteral("edCgc"), QStringLiteral("52998224724"));
    // The leave handler is called directly, with no window; false means the focus may not leave
    // the box.
    EXPECT_FALSE(dn.dadosConsumidor.aoSair(dn.dadosConsumidor, QStringLiteral("edCgc")));
    dn.dadosConsumidor.define(QStringLiteral("edCgc"), QString());
    EXPECT_FALSE(dn.dadosConsumidor.aoSair(dn.dadosConsumidor, QStringLiteral("edCgc")));
}

TEST(DialogosNota, TransporteConfirmacaoRecusa)
{
    struct Caso {
        Valores valores;
        // Position in the freight list, not the stored code; -1 means nothing chosen.
        int frete;
        const char* mensagem; ///< nullptr: accepted
    };
    // Date and hour of departure go together, as do plate and state: both empty or both filled
    // pass, one alone is refused. A departure on the entry date itself is accepted, the day before
    // is not. The last case empties plate and state so that the missing freight type is what stops
    // it.
    const Caso casos[] = {
        {{}, 0, nullptr},
        {{{"DbeHoraSaida", "10:00"}}, 0, "Preencha o campo Data de Saída!"},
        {{{"DBDataSaida", "10/03/2026"}}, 0, "Preencha o campo Hora de Saída!"},
        {{{"DBDataSaida", "10/03/2026"}, {"DbeHoraSaida", "10:00"}}, 0, nullptr},
        {{{"DBDataSaida", "09/03/2026"}, {"DbeHoraSaida", "10:00"}}, 0,
         "Data de saída deve ser maior ou igual a data da nota fiscal!"},
        {{{"EPlacaVeiculo", "ABC1234"}, {"EUfVeiculo", ""}}, 0,
         "Se preencher a PLACA do veiculo, favor preencher a UF do veículo!"},
        {{{"EPlacaVeiculo", ""}, {"EUfVeiculo", "SC"}}, 0,
         "Se preencher a UF do veiculo, favor preencher a PLACA do veículo!"},
        {{{"EPlacaVeiculo", ""}, {"EUfVeiculo", ""}}, -1, "Seleconar o tipo de frete!"},
    };
    DialogosNota dn;
    for (const Caso& c : casos) {
        // Fresh data for each case, so what one confirmation writes cannot affect the next check.
        DadosTransporte t = dadosBase();
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TFoTranspor"), [&](QDialog& d) {
            preenche(d, c.valores);
            escolhe(d, "Rg_FretePorContaDe", c.frete);
            const int res = clicaOk(d);
            EXPECT_EQ(res == QDialog::Accepted, c.mensagem == nullptr);
            // After a refusal this is still a rejection, which ends the showing without a second
            // attempt.
            return res;
        });
        // Scripted before the dialog is opened, since the message appears during the click on OK.
        if (c.mensagem)
            r.mensagem(Casa::texto(QString::fromUtf8(c.mensagem)), Botao::Ok);
        dn.mostraTransporte(t, 1, false, QStringLiteral("n1"), transportadoras());
    }
}

TEST(DialogosNota, TransporteGravaEInstalacoes)
{
    DialogosNota dn;
    DadosTransporte t = dadosBase();
    {
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TFoTranspor"), [](QDialog& d) {
            // stored 9 shows "4 - Sem Frete"; the inclusion's first showing clears plate and species
            EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Rg_FretePorContaDe"))->currentIndex(), 3);
            EXPECT_EQ(texto(d, "DBEdit2"), QString());
            escolhe(d, "DBLookupComboBox1", 1); // the recipient carries: plate and state from its row
            EXPECT_EQ(texto(d, "EPlacaVeiculo"), QStringLiteral("XYZ9876"));
            // The spaces around the plate are deliberate: the stored plate is trimmed to XYZ98
            // while the box goes on showing the text as typed.
            preenche(d, {{"EPlacaVeiculo", QStringLiteral(" XYZ98 ")}, {"DBEdit2", QStringLiteral("FARDO")},
                         {"edMotorista", QStringLiteral("PEDRO")}});
            escolhe(d, "Rg_FretePorContaDe", 1);
            return clicaOk(d);
        });
        r.dialogo(QStringLiteral("TFoTranspor"), [](QDialog& d) {
            // a later showing of the same inclusion keeps what the first took
            EXPECT_EQ(texto(d, "DBEdit2"), QStringLiteral("FARDO"));
            EXPECT_EQ(texto(d, "EPlacaVeiculo"), QStringLiteral(" XYZ98 ")); // the box keeps what was typed
            // Changes one value of each sort before closing: the freight choice, which is written
            // only on confirmation, and the brand, which goes to the data as it is typed.
            escolhe(d, "Rg_FretePorContaDe", 2);
            preenche(d, {{"DBEdit3", QStringLiteral("NOVA")}});
            d.reject(); // the close box
            return d.result();
        });
        // The first showing is told this is an inclusion, and the key n1 names the document. The
        // second call repeats both, so it counts as a later showing and does not clear plate and
        // species again.
        EXPECT_TRUE(dn.mostraTransporte(t, 1, true, QStringLiteral("n1"), transportadoras()));
        EXPECT_EQ(t.placa, QStringLiteral("XYZ98"));
        EXPECT_EQ(t.ufPlaca, QStringLiteral("SC"));
        // List index 1 is stored as 2: the stored code is one above the position here, while 9
        // stands for the fourth entry.
        EXPECT_EQ(t.frtCifFob, 2);
        EXPECT_EQ(t.especVolu, QStringLiteral("FARDO"));
        EXPECT_EQ(dn.motorista(), QStringLiteral("PEDRO"));
        EXPECT_FALSE(dn.mostraTransporte(t, 1, true, QStringLiteral("n1"), transportadoras()));
        EXPECT_EQ(t.frtCifFob, 2);                 // written only by "Continuar"
        EXPECT_EQ(t.marca, QStringLiteral("NOVA")); // bound boxes stay in the rows
    }
    struct Inst {
        // Document kind, freight code stored before the dialog opens, and the list position
        // expected when it does.
        int fat, armazenado, item;
        // Volume, gross weight and, below, species expected after confirming.
        double volume, peso;
        const char* especie;
    };
    // Kind 121 follows the stored code: 3 opens at position 2, and 0 falls on the first entry.
    // Kind 10 opens at position 0 even with 3 stored, and 176 and 90 open at position 1. Kind 133
    // confirms one volume of species VOL, and 239 brings the gross weight down to 0.
    const Inst casos[] = {{121, 0, 0, 0, 5, "CX"},  {121, 3, 2, 0, 5, "CX"}, {10, 3, 0, 0, 5, "CX"},
                          {176, 1, 1, 0, 5, "CX"}, {90, 0, 1, 0, 5, "CX"},  {133, 1, 0, 1, 5, "VOL"},
                          {239, 1, 0, 0, 0, "CX"}};
    for (const Inst& c : casos) {
        DadosTransporte u = dadosBase();
        u.frtCifFob = c.armazenado;
        // A weight other than zero is needed for the kind that clears it to show a difference.
        u.pesoBrut = 5;
        u.especVolu = QStringLiteral("CX");
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TFoTranspor"), [&](QDialog& d) {
            EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Rg_FretePorContaDe"))->currentIndex(), c.item) << c.fat;
            EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->isVisibleTo(&d), c.fat == 90);
            return clicaOk(d);
        });
        dn.mostraTransporte(u, c.fat, false, QString(), transportadoras());
        EXPECT_EQ(u.qtVolume, c.volume) << c.fat;
        EXPECT_EQ(u.pesoBrut, c.peso) << c.fat;
        EXPECT_EQ(u.especVolu, QString::fromLatin1(c.especie)) << c.fat;
    }
}

/// The dialog shown and active, so keys reach the box that has the focus.
static void mostraAtiva(QDialog& d)
{
    d.show();
    d.activateWindow();
    // Activation reaches the window through the event loop; until it is handled, the application
    // has no focus widget to send keys to.
    QCoreApplication::processEvents();
}

/// A key pressed in the box that has the focus.
static void tecla(Qt::Key k, const QString& t = QString())
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, t);
    // The target is looked up at each call, so once Enter has moved the focus the next key goes to
    // the new box.
    QApplication::sendEvent(QApplication::focusWidget(), &e);
}

TEST(DialogosNota, TecladoEnterAteOBotao)
{
    DialogosNota dn;
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TFoPlacaKilo"), [](QDialog& d) {
        mostraAtiva(d);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Edit1"));
        tecla(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Edit2"));
        // The line edit inserts the text carried by the event, so the key code itself can stay
        // unknown.
        for (QChar c : QStringLiteral("120"))
            tecla(Qt::Key_unknown, QString(c));
        tecla(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("btOK"));
        // The third Enter lands on the OK button and presses it, so the result read next is that
        // of a real confirmation.
        tecla(Qt::Key_Return);
        return d.result();
    });
    EXPECT_TRUE(dn.mostraPlacaKilo(QStringLiteral("AAA1111")));
    EXPECT_EQ(dn.placaKilo.valor(QStringLiteral("Edit2")), QStringLiteral("120"));
}

// A dialog with a "Cancelar" button: Enter from the last box reaches OK
// first, the cancel button sits after it, and a click on it gives up.
TEST(DialogosNota, BotaoCancelarDepoisDoOk)
{
    DialogoValores v(QStringLiteral("TfoMotivoTeste"), QStringLiteral("Motivo"),
                     {campos::campo("Edit1", "Motivo", 60), campos::botao("btCancelar", "Cancelar", true)});
    DialogosRoteiro r;
    r.dialogo(QStringLiteral("TfoMotivoTeste"), [](QDialog& d) {
        mostraAtiva(d);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Edit1"));
        for (QChar c : QStringLiteral("ERRO"))
            tecla(Qt::Key_unknown, QString(c));
        tecla(Qt::Key_Return);
        // Enter goes from the only box straight to OK, although the cancel button belongs to the
        // fields and OK does not.
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("btOK"));
        QWidget* ok = d.findChild<QWidget*>(QStringLiteral("btOK"));
        QWidget* cancelar = d.findChild<QWidget*>(QStringLiteral("btCancelar"));
        EXPECT_EQ(ok->nextInFocusChain(), cancelar);
        // The order on screen must match the focus order: OK on the left, cancel to its right in
        // the same row.
        EXPECT_LT(ok->geometry().x(), cancelar->geometry().x());
        EXPECT_EQ(ok->geometry().y(), cancelar->geometry().y());
        tecla(Qt::Key_Return);
        return d.result();
    });
    EXPECT_TRUE(v.mostra());
    EXPECT_EQ(v.valor(QStringLiteral("Edit1")), QStringLiteral("ERRO"));
    // Queued only after the first showing has used up its handler, so the second showing of the
    // same holder gets this one.
    r.dialogo(QStringLiteral("TfoMotivoTeste"), [](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("btCancelar"))->click();
        return d.result();
    });
    EXPECT_FALSE(v.mostra());
    // Both handlers were used, so each call did open the dialog.
    EXPECT_EQ(r.pendentes(), 0);
}

TEST(DialogosNota, TransportadoraPelaPesquisaEPeloX)
{
    DialogosNota dn;
    // With no amount given yet, the kept value is zero.
    EXPECT_EQ(dn.extenso(), QStringLiteral("ZERO REAIS"));
    EXPECT_EQ(dn.extenso(1234.5), TValorPorExtenso::porExtenso(1234.5));
    // The call without an amount repeats the last one given, so later steps need not pass it
    // again.
    EXPECT_EQ(dn.extenso(), TValorPorExtenso::porExtenso(1234.5));
    QString escolhida = QStringLiteral("2");
    // Captures the variable by reference, so changing it in the loop changes what the next search
    // returns without setting the hook again.
    dn.pesquisaTransportadora = [&] { return std::optional<QString>(escolhida); };
    struct Caso {
        const char* nome;
        const char* botao;
        const char* pesquisa;
        Botao resposta;  ///< to the "X" question
        int codigo;
        const char* placa;
    };
    // Code 2 is in the list, so it brings its plate along. An empty search clears the code to 0
    // but leaves the plate, code 77 is not in the list and changes nothing, and the clear button
    // acts only when the question is answered with yes.
    const Caso casos[] = {
        {"pesquisa escolhe e copia placa e UF", "BotaoPesquisaTranspor", "2", Botao::Sim, 2, "XYZ9876"},
        {"pesquisa vazia limpa", "BotaoPesquisaTranspor", "", Botao::Sim, 0, "ABC1234"},
        {"codigo que nao esta na lista nao muda", "BotaoPesquisaTranspor", "77", Botao::Sim, 1, "ABC1234"},
        {"X confirmado limpa", "BotaoLimpaTranspor", "", Botao::Sim, 0, "ABC1234"},
        {"X recusado mantem", "BotaoLimpaTranspor", "", Botao::Nao, 1, "ABC1234"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        escolhida = QString::fromLatin1(c.pesquisa);
        DadosTransporte t = dadosBase();
        t.trCodigo = 1;
        t.placa = QStringLiteral("ABC1234");
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TFoTranspor"), [&](QDialog& d) {
            // The state is filled along with the plate because the confirmation refuses one
            // without the other.
            preenche(d, {{"EPlacaVeiculo", QStringLiteral("ABC1234")}, {"EUfVeiculo", QStringLiteral("RS")}});
            EXPECT_EQ(texto(d, "DbeCodTransportadora"), QStringLiteral("1"));
            d.findChild<QPushButton*>(QString::fromLatin1(c.botao))->click();
            return clicaOk(d);
        });
        // The search button asks nothing, so the question is scripted only for the cases that
        // click the clear button.
        if (QLatin1String(c.botao) == QLatin1String("BotaoLimpaTranspor"))
            r.mensagem(Casa::texto(QStringLiteral("Deseja emitir esta nota fiscal sem selecionar transportadora?")),
                       c.resposta);
        // Confirmation succeeds in every case, also with the carrier cleared to 0.
        EXPECT_TRUE(dn.mostraTransporte(t, 1, false, QString(), transportadoras()));
        EXPECT_EQ(t.trCodigo, c.codigo);
        EXPECT_EQ(t.placa, QString::fromLatin1(c.placa));
    }
}

class TransporteNaGravacao : public teste::EmpresaFatura {
protected:
    void TearDown() override
    {
        // The logic object holds on to the screen and to the data module, so it goes before the
        // base fixture is taken down.
        logica_.reset();
        EmpresaFatura::TearDown();
    }
    std::unique_ptr<MovFaturaLogica> logica_;
    // Declared after the logic object, so it would be destroyed first; the reset in TearDown makes
    // sure nothing still refers to it by then.
    TelaMovFaturaSemJanela tela_;
};

TEST_P(TransporteNaGravacao, ValoresFicamNasLinhasDoCabecalho)
{
    // Puts the transport step into the shared set of saving steps, from which the test calls it
    // below.
    registraTransporteNota();
    teste::gravaLinha("Transpor", {{"Tr_Codigo", 4}, {"TR_NOME", "RAPIDO"}, {"Tr_Placa", "ABC1234"}, {"Tr_UF", "RS"}});
    teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", 30}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                {"DT_ENTRADA", QDate(2026, 3, 10)}, {"FRT_CIFFOB", 0}, {"MARCA", "ACME"}});
    Table& notas = DMMovPed().TNotas;
    notas.Open();
    ASSERT_TRUE(notas.Locate("Filial;Num_Nota", {1, 30}));
    // The dialog writes into the current header row, which therefore has to be located and in edit
    // state before the step runs.
    notas.Edit();
    logica_ = std::make_unique<MovFaturaLogica>(tela_, DMMovPed());
    logica_->ModoEdicaoNota = QStringLiteral("A");
    // First the dialog is closed, then confirmed, on the same open row; the step must report false
    // and then true, so that the save stops or goes on.
    for (bool continua : {false, true}) {
        SCOPED_TRACE(continua);
        DialogosRoteiro r;
        r.dialogo(QStringLiteral("TFoTranspor"), [&](QDialog& d) {
            escolhe(d, "DBLookupComboBox1", 0);
            escolhe(d, "Rg_FretePorContaDe", 1);
            preenche(d, {{"edTransporRedespacho", QStringLiteral("OUTRA")}, {"DBDataSaida", QStringLiteral("11/03/2026")},
                         {"DbeHoraSaida", QStringLiteral("08:30")}, {"DBEdit3", QStringLiteral("KRV")}});
            if (!continua) {
                d.reject();
                return d.result();
            }
            return clicaOk(d);
        });
        // Runs the step as the save does; nothing is posted yet, the values only sit in the rows
        // being edited.
        EXPECT_EQ(etapasGravacaoNota().Transporte.prepara(*logica_), continua);
    }
    // the save posts the rows it holds
    DMMovPed().TNotas_3.Post();
    notas.Post();
    auto valor = [&](const char* sql) { return banco().escalar(QString::fromLatin1(sql)); };
    EXPECT_EQ(valor("SELECT Tr_Codigo FROM Notas WHERE Num_Nota = 30").toInt(), 4);
    EXPECT_EQ(valor("SELECT FRT_CIFFOB FROM Notas WHERE Num_Nota = 30").toInt(), 2);
    // The plate was never typed: it came from the carrier's row when that carrier was chosen.
    EXPECT_EQ(valor("SELECT Placa FROM Notas WHERE Num_Nota = 30").toString(), QStringLiteral("ABC1234"));
    EXPECT_EQ(valor("SELECT MARCA FROM Notas WHERE Num_Nota = 30").toString(), QStringLiteral("KRV"));
    // Carrier for redispatch and departure hour are kept in the second table, so they reach the
    // database through the other post.
    EXPECT_EQ(valor("SELECT Redespacho FROM NOTAS3 WHERE Num_Nota = 30").toString(), QStringLiteral("OUTRA"));
    EXPECT_EQ(valor("SELECT HoraSaida FROM NOTAS3 WHERE Num_Nota = 30").toString(), QStringLiteral("08:30"));
    // The set of steps is shared by the whole program, so the registration is undone to keep it
    // out of later tests.
    etapasGravacaoNota().Transporte = {};
}

KRAV_NOS_DOIS_MOTORES(TransporteNaGravacao);
