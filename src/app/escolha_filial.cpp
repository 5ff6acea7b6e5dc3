/*
 * Turns a chosen branch name into a loaded billing session. The row's fields go into the shared
 * context first, because the later steps read them from there; the till, the printer port and an
 * unfinished card payment follow, and a refusal by the till or the payment ends the attempt before
 * the menu. Two flags outlive an attempt: one separates Parou from Nada after an error, the other
 * tells the close query whether a port is held. FormShow opens the branch module's tables and
 * FormClose closes them.
 */
#include "app/escolha_filial.h"

#include "app/abertura_caixa.h"
#include "app/instalacoes_menu.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_as.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "pos/impressora_fiscal.h"
#include "print/motor_impressao.h"
#include "services/senhas.h"
#include "services/tabelas_servicos.h"

#include <QDialog>
#include <memory>

namespace krav {

EscolhaFilial::EscolhaFilial(RegistroFormularios& registro)
    : tbFechCaix(QStringLiteral("FechCaix")),
      autorizaSenha([](int codigo) { return AutorizaSenhaFuncao(codigo); }),
      registro_(registro)
{
    defineTabelaFechCaix();
    tbFechCaix.Name = QStringLiteral("tbFechCaix");
}

EscolhaFilial::~EscolhaFilial()
{
    // An exception leaving a destructor would end the program, so a failing close is dropped here.
    try {
        tbFechCaix.Close();
    } catch (...) {
    }
}

void EscolhaFilial::FormShow()
{
    DMAS().TNotai.Close();
    DMFilial().AbreTabelas();
}

QStringList EscolhaFilial::NomesFiliais()
{
    Table& filial = DMFilial().TFilial;
    filial.Open();
    QStringList nomes;
    for (filial.First(); !filial.Eof(); filial.Next())
        nomes << filial[QStringLiteral("NOME")].AsString();
    // The loop leaves the shared cursor past the last row, so it goes back to the first.
    filial.First();
    return nomes;
}

EscolhaFilial::Resultado EscolhaFilial::BotaoOKClick(const QString& nome)
{
    // Cleared first, so an attempt that stops early does not show the strip of an earlier "OK".
    classeMenu_.clear();
    try {
        Table& filial = DMFilial().TFilial;
        filial.Open();
        if (!filial.Locate(QStringLiteral("NOME"), nome))
            return Resultado::Nada;
        if (!autorizaSenha(37))
            return Resultado::Nada;
        // Set before the row is loaded, so an exception in any later step gives Parou. It is not
        // reset afterwards.
        filialFixada_ = true;

        Contexto& c = contexto();
        c.FilialAtual = int(filial[QStringLiteral("Filial")].AsInteger());
        c.FatModNf = int(filial[QStringLiteral("FATMODNF")].AsInteger());
        c.ModeloNF = ModeloNotaFiscal(int(filial[QStringLiteral("ModeloNF")].AsInteger()), c.FatModNf);
        c.NomeFilialAtual = filial[QStringLiteral("NOME")].AsString();
        c.FantasiaFilial = filial[QStringLiteral("Fantasia1")].AsString();
        c.UfFilial = filial[QStringLiteral("FIL_ESTADO")].DisplayText();
        c.FilialAtualTexto = QString::number(c.FilialAtual);
        c.NomeModulo = QStringLiteral("FATURAMENTO");
        c.NomeSistema = c.NomeModulo;
        c.SistemaPedido = QStringLiteral("0");
        c.SistemaDuplicata = QStringLiteral("0");
        c.PastaClienteTs = filial[QStringLiteral("DIRCOBOL")].AsString();
        c.ControlaLimiteCredito = false;
        modeloGravado_ = filial[QStringLiteral("ModeloEcf")].AsString();
        // Model, port and terminal-server flag as the station's marker files
        // leave them.
        EscolheModeloEcf(modeloGravado_, filial[QStringLiteral("PortaEcf")].AsString(),
                         filial[QStringLiteral("TermServ")].AsBoolean());

        // The till is asked before this attempt opens the port, so a refusal leaves no new port to
        // release.
        if (filial[QStringLiteral("FechaCaixa")].AsBoolean() && !controleCaixa())
            return Resultado::Parou;

        if (filial[QStringLiteral("FATLIMCRED")].AsString() == QLatin1String("S"))
            c.ControlaLimiteCredito = true;

        MotorImpressao& impressao = motorImpressao();
        impressao.ModoImpressao = QLatin1Char('T');
        impressao.CodigoCompactacao = MotorImpressao::Normal;

        AbrePortaEcf();
        // Reached only when the opening did not throw; FormCloseQuery relies on that.
        portaAberta_ = true;

        // A directory already set is kept. The company database's own path serves only when the
        // alias path is empty and such a database exists; with neither, the value stays empty.
        if (c.DiretorioDados.isEmpty())
            c.DiretorioDados = !c.CaminhoAlias.isEmpty() || !temBancoEmpresa() ? c.CaminhoAlias
                                                                               : bancoEmpresa().local();

        if (!ResolvePendentesTef(temposTef))
            return Resultado::Parou;

        classeMenu_ = classeMenuFaturamento(c.FatModNf, c.NivelUsuario);
        return Resultado::Menu;
    } catch (const std::exception& e) {
        dialogos().erro(mensagemErro(e));
        return filialFixada_ ? Resultado::Parou : Resultado::Nada;
    }
}

// Only the last row decides. Dated yesterday with 150.00, it proposes 150.00 for today's opening;
// dated today with 0, the till is still open and passes; dated today with 150.00, it is closed and
// prompt 151 decides.
bool EscolhaFilial::controleCaixa()
{
    const QDate hoje = QDate::currentDate();
    tbFechCaix.Open();
    tbFechCaix.Last();
    const bool vazia = tbFechCaix.IsEmpty();
    const QDate dia = vazia ? QDate() : tbFechCaix[QStringLiteral("Data")].AsDate();
    const double fechamento = vazia ? 0.0 : tbFechCaix[QStringLiteral("Vlr_Fechamento")].AsFloat();
    tbFechCaix.Close();

    if (vazia || dia != hoje) {
        ValorFechamentoAnterior = fechamento;
        abreAberturaCaixa(hoje);
        return true;
    }
    if (fechamento > 0) {
        dialogos().mostra(QStringLiteral("Caixa já fechado"));
        return autorizaSenha(151);
    }
    return true;
}

// The window is owned here and freed on return. A null object or one of another type fails the
// cast, and nothing is shown.
void EscolhaFilial::abreAberturaCaixa(const QDate& dia)
{
    std::unique_ptr<QObject> objeto(registro_.cria(ClasseAberturaCaixa));
    auto* janela = dynamic_cast<JanelaAberturaCaixa*>(objeto.get());
    if (!janela)
        return;
    janela->prepara(dia, ValorFechamentoAnterior);
    dialogos().executa(janela->dialogo());
}

void EscolhaFilial::FormCloseQuery()
{
    // Only a port this dialog opened is released, by the model word as the
    // port was opened with it (the stored word may be in lower case).
    if (!portaAberta_)
        return;
    // Cleared before the release, so a repeated close query does not release the port twice.
    portaAberta_ = false;
    FechaPortaEcf(modeloGravado_.toUpper());
}

void EscolhaFilial::FormClose() { DMFilial().FechaTabelas(); }

} // namespace krav
