/*
 * Describes the gift cheque register as data and opens a form on it. configChequePresente builds
 * the table, list query and fields that the logic's constructor hands to the generic
 * CadastroLogica; the form receives that logic and adds a clear button beside each date. A click
 * goes from the button to limpaData, which empties the field on the row being edited, and then
 * mostraEstado refreshes the form.
 */
#include "pos/TfoCadChequePresente.h"

#include "core/formularios.h"
#include "data/banco.h"
#include "data/sessao.h"
#include "pos/cheque_presente.h"

#include <QPushButton>
#include "ui/grade_dados.h"

namespace krav {

ConfigCadastro configChequePresente()
{
    defineTabelaChequePresente();
    ConfigCadastro c;
    c.classe = QStringLiteral("TfoCadChequePresente");
    c.nomeForm = QStringLiteral("foCadChequePresente");
    c.titulo = QStringLiteral("Cadastro de Cheque Presente");
    c.tabela = QStringLiteral("CheqPres");
    c.campoCodigo = QStringLiteral("Codigo");
    c.perguntaExcluir = QStringLiteral("Confirma exclusão do registro?");
    c.sqlLista = QStringLiteral("SELECT * FROM CHEQPRES");
    c.ordemLista = QStringLiteral("DATACOMPRA DESC, CODIGO");
    c.chaveLista = QStringLiteral("Codigo");
    c.mensagemSemLinha = QStringLiteral("Cheque presente não cadastrado");
    c.enterProximoControle = true;
    c.campoFoco = QStringLiteral("Valor");
    c.paginas = {{QStringLiteral("Cadastro"), {}}};
    struct Entrada {
        const char* campo;
        const char* controle;
        const char* rotulo;
        const char* titulo;
        bool data;
    };
    const Entrada entradas[] = {
        {"Codigo", "EdCodigo", "Código", "Código", false},          {"Valor", "EdValor", "Valor", "Valor", false},
        {"DataCompra", "EdDataCompra", "Data Compra", "Data Co.", true}, {"NotaCompra", "EdNotaCompra", "Nota Compra", "Nota Co.", false},
        {"LojaCompra", "EdLojaCompra", "Loja Compra", "Loja Co.", false}, {"DataTroca", "EdDataTroca", "Data Troca", "Data Tr.", true},
        {"NotaTroca", "EdNotaTroca", "Nota Troca", "Nota Tr.", false},  {"LojaTroca", "EdLojaTroca", "Loja Troca", "Loja Tr.", false},
        {"Observacao", "EdObservacao", "Observação", "", false},
    };
    int posicao = 0;
    for (const Entrada& e : entradas) {
        CampoCadastro& x = acrescentaCampo(c.campos, e.campo, e.controle, e.rotulo);
        if (e.data)
            x.tipo = TipoControle::Data;
        // An empty grid title gives the field no list position: Observacao is edited on the form
        // only, while the other eight take positions 0 (Codigo) to 7 (LojaTroca) in the order
        // above.
        if (*e.titulo) {
            x.posicaoGrade = posicao++;
            x.tituloGrade = QString::fromUtf8(e.titulo);
        }
        if (QLatin1String(e.campo) == QLatin1String("Codigo"))
            x.somenteLeitura = true;
        if (QLatin1String(e.campo) == QLatin1String("Valor"))
            x.formato = QStringLiteral("#,##0.00");
    }
    return c;
}

ChequePresenteLogica::ChequePresenteLogica(Banco* banco) : CadastroLogica(configChequePresente(), banco) {}

bool ChequePresenteLogica::FormShow()
{
    // The table has to exist before the base class shows a list that selects from it.
    Tabela.banco().garanteTabela(QStringLiteral("CheqPres"));
    return CadastroLogica::FormShow();
}

void ChequePresenteLogica::limpaData(const QString& campo)
{
    // Outside an edit the click changes nothing, so a cheque that is only being viewed keeps its
    // date.
    if (editando())
        Tabela[campo].Clear();
}

TfoCadChequePresente::TfoCadChequePresente(QWidget* parent) : FormCadastro(std::make_unique<ChequePresenteLogica>(), parent)
{
    BotaoIncluir->setVisible(false);
    // The eight columns of the list seen whole, without a sideways scroll.
    Grade->setMinimumWidth(Grade->fontMetrics().averageCharWidth() * 112);
    // The cast holds because this constructor itself passes a ChequePresenteLogica to
    // FormCadastro.
    auto& l = static_cast<ChequePresenteLogica&>(logica());
    for (const auto& [campo, controle] : {std::pair{"DataCompra", "EdDataCompra"}, std::pair{"DataTroca", "EdDataTroca"}}) {
        auto* b = new QPushButton(QStringLiteral("Limpar"), this);
        b->setObjectName(QStringLiteral("Limpa") + QLatin1String(campo));
        acrescentaNaLinha(QString::fromLatin1(controle), b);
        // c is a QString made for this button, so each handler keeps its own field name after the
        // loop has moved on.
        connect(b, &QPushButton::clicked, this, [this, &l, c = QString::fromLatin1(campo)] {
            l.limpaData(c);
            mostraEstado();
        });
    }
}

void registraFormularioChequePresente()
{
    formularios().registra(QStringLiteral("TfoCadChequePresente"), [] { return new TfoCadChequePresente; });
}

} // namespace krav
