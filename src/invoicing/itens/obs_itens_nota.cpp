/*
 * Edits the observation lines of one invoice item in a modal dialog, bound to the stored table or,
 * while the item is still being inserted, to the station's work table. The entry function reads
 * the current item's key, prepares the work table if needed and opens the form on a configuration
 * built from that key. Lines come in singly through the inherited registry editing, or as a block
 * through a text panel that takes the place of the edit controls. The flag in `pendentesItem()` is
 * what later tells the item save that there are lines to copy.
 */
#include "invoicing/itens/obs_itens_nota.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/itens/gravacao_item.h"
#include "invoicing/itens/pendentes_item.h"
#include "services/tabelas_trabalho.h"
#include "ui/campo_dados.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

namespace {

// Limits both the edit field and the lines cut from the text panel, so the two ways of typing
// accept the same length.
constexpr int kTamanhoLinha = 55;

/// The station's work table for a new item's lines, created with the
/// layout of `ObsNotai` when the item's first line is typed.
void preparaTabelaPendente(Banco& b)
{
    PendentesItem& p = pendentesItem();
    // A second opening for the same item must keep the lines already typed, so the table is
    // created only while the flag is down.
    if (p.observacoes)
        return;
    // `def` is a copy, so giving it the work table's name leaves the catalogue's own definition
    // untouched.
    DefTabela def = Catalogo::global().obtem(QStringLiteral("ObsNotai"));
    def.nome = tabelaObservacoesPendentes();
    Table t(def.nome, &b);
    CriaTabelaTemporaria(def, t);
    // Raised last: if the creation throws, the flag stays down and the next opening tries again.
    p.observacoes = true;
}

} // namespace

ConfigCadastro configObsItensNota(const ItemObservado& item)
{
    ConfigCadastro c;
    c.classe = QStringLiteral("TfoObsItensNota");
    c.nomeForm = QStringLiteral("foObsItensNota");
    // Index 5 is `Num_Item`, the last of the six key values; the caption depends on the order in
    // which `chave` was filled.
    c.titulo = QStringLiteral("Tirvel - Observação item nota : ") + item.chave.value(5).toString() + QStringLiteral(" - ") +
               item.descricao;
    c.tabela = item.pendente ? tabelaObservacoesPendentes() : QStringLiteral("ObsNotai");
    // These names pair by position with the values in `chave`, so both lists must change together.
    c.camposMestre = QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA;Num_Item");
    // The lambda holds its own copy of the key and does not depend on `item` outliving this call.
    c.valoresMestre = [chave = item.chave] { return chave; };
    c.campoSequencia = QStringLiteral("Seq_Obs");
    c.estilo = EstiloInclusao::InsercaoPendente;
    c.campoFoco = QStringLiteral("Observacao");
    c.perguntaExcluir = QStringLiteral("Confirma exclusão deste item ?");
    c.enterProximoControle = true;
    c.guardaPosicao = true;
    c.colunasGuardadas = true;
    c.avisoTelaSeraFechada = true;
    c.modal = true;
    c.campos.push_back(colunaGrade(QStringLiteral("Seq_Obs"), 0, QStringLiteral("Linha")));
    CampoCadastro linha;
    linha.campo = QStringLiteral("Observacao");
    linha.controle = QStringLiteral("DbeObs");
    linha.tamanho = kTamanhoLinha;
    linha.tituloGrade = QStringLiteral("Texto Observação");
    linha.posicaoGrade = 1;
    c.campos.push_back(linha);
    return c;
}

ObsItensLogica::ObsItensLogica(const ItemObservado& item, Banco* banco) : CadastroLogica(configObsItensNota(item), banco) {}

bool ObsItensLogica::validaGravacao()
{
    // Trimming serves the test only: a line of spaces counts as empty, but accepted text keeps its
    // outer spaces.
    if (Tabela[QStringLiteral("Observacao")].AsString().trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Primeiro, preencha algum texto na linha de observação"));
        return false;
    }
    return true;
}

int ObsItensLogica::confirmaTexto(const QString& texto)
{
    // An open edit on the grid's row would be disturbed by the appends below, so nothing is
    // touched while one is in progress.
    if (texto.trimmed().isEmpty() || editando())
        return 0;
    QStringList linhas = texto.split(QLatin1Char('\n'));
    // Text ending in a line break splits into one empty piece too many: "a\nb\n" gives "a", "b"
    // and "", and the last is dropped. Blank lines in the middle stay.
    if (linhas.size() > 1 && linhas.last().isEmpty())
        linhas.removeLast();
    executaComAviso([&] {
        Transacao tr(Tabela.banco());
        for (const QString& l : linhas) {
            Tabela.Append();
            preencheMestre();
            // The carriage return goes before the cut, so it does not use up one of the 55 places.
            // Longer lines are not wrapped: of 60 characters the last 5 are lost.
            Tabela[QStringLiteral("Observacao")].SetAsString(QString(l).remove(QLatin1Char('\r')).left(kTamanhoLinha));
            Tabela.Post();
        }
        // Reached only after every line was posted, so a failure half way does not commit the
        // first ones.
        tr.confirma();
    });
    // A failed post leaves the table in insert state; the unfinished row is dropped before the
    // refresh.
    if (Tabela.State() == dsInsert)
        Tabela.Cancel();
    Tabela.Refresh();
    return int(linhas.size());
}

TfoObsItensNota::TfoObsItensNota(const ItemObservado& item, QWidget* parent)
    : FormCadastro(std::make_unique<ObsItensLogica>(item), parent)
{
    setObjectName(QStringLiteral("TfoObsItensNota"));
    BotaoDigitarTexto = new QPushButton(QStringLiteral("+ Digitar Texto"), this);
    BotaoDigitarTexto->setObjectName(QStringLiteral("BotaoDigitarTexto"));
    LinhaBotoes->addWidget(BotaoDigitarTexto);
    connect(BotaoDigitarTexto, &QPushButton::clicked, this, [this] { BotaoDigitarTextoClick(); });

    PTextoObsAutomatico = new QWidget(this);
    PTextoObsAutomatico->setObjectName(QStringLiteral("PTextoObsAutomatico"));
    auto* painel = new QVBoxLayout(PTextoObsAutomatico);
    painel->addWidget(new QLabel(QStringLiteral("Digite ao lado o texto complementar"), PTextoObsAutomatico));
    painel->addWidget(new QLabel(QStringLiteral("do item seleciondo e clique em CONFIRMAR"), PTextoObsAutomatico));
    Memo1 = new QPlainTextEdit(PTextoObsAutomatico);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    painel->addWidget(Memo1);
    auto* botoes = new QHBoxLayout;
    auto* confirmar = new QPushButton(QStringLiteral("Confirmar"), PTextoObsAutomatico);
    confirmar->setObjectName(QStringLiteral("JvXPButton2"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), PTextoObsAutomatico);
    cancelar->setObjectName(QStringLiteral("JvXPButton3"));
    botoes->addWidget(confirmar);
    botoes->addWidget(cancelar);
    painel->addLayout(botoes);
    connect(confirmar, &QPushButton::clicked, this, [this] { JvXPButton2Click(); });
    connect(cancelar, &QPushButton::clicked, this, [this] { JvXPButton3Click(); });
    if (auto* raiz = qobject_cast<QBoxLayout*>(layout()))
        raiz->addWidget(PTextoObsAutomatico);
    PTextoObsAutomatico->hide();
}

// Swaps the edit controls for the text panel and back. Only buttons showing at that moment are
// remembered, so the way back does not reveal one that was already hidden.
void TfoObsItensNota::mostraPainelTexto(bool sim)
{
    if (sim) {
        escondidos_ = {PainelEdicao};
        for (int k = 0; k < LinhaBotoes->count(); ++k)
            if (QWidget* w = LinhaBotoes->itemAt(k)->widget(); w && !w->isHidden())
                escondidos_ << w;
    }
    for (QWidget* w : escondidos_)
        w->setVisible(!sim);
    if (!sim)
        escondidos_.clear();
    PTextoObsAutomatico->setVisible(sim);
    if (sim)
        Memo1->setFocus();
}

void TfoObsItensNota::estadoMudou(bool editando)
{
    // The pointer is null until the constructor has made the button.
    if (BotaoDigitarTexto)
        BotaoDigitarTexto->setEnabled(!editando);
}

void TfoObsItensNota::BotaoDigitarTextoClick()
{
    Memo1->clear();
    mostraPainelTexto(true);
}

void TfoObsItensNota::JvXPButton2Click()
{
    // The cast holds because the constructor always builds the form with an `ObsItensLogica`.
    static_cast<ObsItensLogica&>(logica()).confirmaTexto(Memo1->toPlainText());
    JvXPButton3Click();
}

void TfoObsItensNota::JvXPButton3Click()
{
    Memo1->clear();
    mostraPainelTexto(false);
    // The buttons have just been shown again, so their state is brought up to date with the
    // table's.
    mostraEstado();
}

void ObservacoesItemNota()
{
    Table& itens = DMMovPed().TNotai;
    ItemObservado item;
    // Same order as `camposMestre` in `configObsItensNota`.
    for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"})
        item.chave << itens.FieldByName(QString::fromLatin1(k)).Value();
    item.descricao = itens.FieldByName(QStringLiteral("DESCR_PROD")).AsString();
    item.pendente = itens.State() == dsInsert;
    // If the work table cannot be prepared the dialog does not open, as its lines would have
    // nowhere to go.
    if (item.pendente && !executaComAviso([&] { preparaTabelaPendente(itens.banco()); }))
        return;
    TfoObsItensNota tela(item);
    dialogos().executa(tela);
}

// The item save's observations, unless a screen plugs in others.
void DialogosItemNota::observacoesItem() { ObservacoesItemNota(); }

} // namespace krav
