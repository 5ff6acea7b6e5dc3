/*
 * Holds the decisions of the invoice header dialog, working on two cursors of TDMMovPed: the
 * client list TClifor and the header TNotas. cria reads the settings, then mostra detaches the
 * list from the header so it can be browsed freely. While the dialog is open, mudaOrdem, pesquisa
 * and filtra reorder, position and narrow that list, and confirma checks the client under its
 * cursor before writing the code to the header. fecha must follow mostra, because it puts back the
 * index, filter and link that mostra and the searches changed.
 */
#include "invoicing/inclusao/inclusao_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/cupom/impressora_nota.h"
#include "invoicing/tela/instalacoes_fatura.h"
#include "data/consulta_linhas.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/processamento.h"
#include "services/registro.h"
#include "services/senhas.h"


namespace krav {

namespace {

QString filialTexto() { return QString::number(contexto().FilialAtual); }

// Without a company database every parameter reads as false, so the optional rules stay off
// instead of failing.
bool parametro(const QString& nome)
{
    return temBancoEmpresa() && LeParametroBooleano(bancoEmpresa(), filialTexto(), nome);
}

// Codigo and any unknown order fall through to a null name, the same value fecha passes to return
// to the primary index.
QString indiceDaOrdem(const QString& ordem)
{
    if (ordem == QLatin1String("Nome"))
        return QStringLiteral("Nome do Cliente/Fornecedo");
    if (ordem == QLatin1String("Fantasia"))
        return QStringLiteral("Fantasia/Cidade");
    if (ordem == QLatin1String("Cgc"))
        return QStringLiteral("Tipo/Cgc");
    return QString();
}

const QString kQuebra = QStringLiteral("\r\n\r\n");

} // namespace

IncNotaLogica::IncNotaLogica(TDMMovPed& dm)
    : autorizaSenha(AutorizaSenhaFuncao), temPermissao(TemPermissaoAtual),
      relogio([] { return QDateTime::currentDateTime(); }), dm_(dm)
{
}

void IncNotaLogica::cria()
{
    // The time-out text is read as minutes and seconds, with the hour put in front: "05:30"
    // becomes 00:05:30, which is 330 seconds. Text that does not parse leaves 0.
    controlaInatividade = parametro(QStringLiteral("ControlarTempoInatividadeIncNf"));
    if (controlaInatividade) {
        const QString t = LeParametroTexto(bancoEmpresa(), filialTexto(), QStringLiteral("TempoSairNfIncInatividade"));
        const QTime tempo = QTime::fromString(QStringLiteral("00:") + t.trimmed(), QStringLiteral("HH:mm:ss"));
        tempoSegundos_ = tempo.isValid() ? QTime(0, 0).secsTo(tempo) : 0;
    }
    const Contexto& c = contexto();
    // The right is asked only for an external login with a user logged in; in every other case the
    // button shows without a check.
    cadastroClienteVisivel = !(c.LoginExterno && c.UsuarioLogado) || temPermissao(QStringLiteral("AcessoCadClientes"), false);
}

// The branch is the first bound value, so the placeholders in extra must follow the order of
// valores. For example, filtra(true, 7) gives "Filial = ? AND Ativo = ? AND Cod_RamoAtiv = ?" with
// the branch, true and 7.
void IncNotaLogica::filtraFilial(const QString& extra, const QVariantList& valores)
{
    QVariantList v{contexto().FilialAtual};
    v += valores;
    dm_.TClifor.SetFilter(QStringLiteral("Filial = ?") + extra, v);
    dm_.TClifor.SetFiltered(true);
}

void IncNotaLogica::mostra()
{
    const int fat = contexto().FatModNf;
    numeroEditavel = instalacoes::contem(instalacoes::NumeroEditavel, fat) ||
                     parametro(QStringLiteral("PermiteAlterarNumeroNfIncFat"));
    Table& cli = dm_.TClifor;
    // The link on Filial;Cod_Clifor ties the list to the client of the header. It has to go before
    // the list is filtered and searched, or the user could not move to other clients.
    cli.SetMasterSource(nullptr, QString());
    filtraFilial();
    if (!cli.Active())
        cli.Open();
    // Needs the open list, since mudaOrdem also moves the cursor to the first client.
    mudaOrdem(instalacoes::contem(instalacoes::PesquisaPorCodigo, fat) ? QStringLiteral("Codigo") : QStringLiteral("Nome"));
    lojaVisivel = fat == instalacoes::EscolheLoja;
    // The countdown starts from the moment the dialog shows.
    atividade();
}

// The cursor goes to the top after the index change, so the list opens at the start of the new
// order and not around the client selected before.
void IncNotaLogica::mudaOrdem(const QString& novaOrdem)
{
    ordem = novaOrdem;
    rotulo = novaOrdem;
    TrocaIndiceTabela(dm_.TClifor, indiceDaOrdem(novaOrdem));
    dm_.TClifor.First();
}

// Builds the key values in the field order of the current index, then moves to the nearest client.
// The returned text differs from the typed one only for an invalid code.
QString IncNotaLogica::pesquisa(const QString& texto)
{
    QString resposta = texto;
    QVariantList busca;
    if (ordem == QLatin1String("Codigo")) {
        // Only the leading digits count: "12a5" reports the error, answers "12" and searches 12.
        // An empty text raises no error and searches 0.
        int n = 0;
        while (n < texto.size() && texto[n].isDigit())
            ++n;
        if (n < texto.size()) {
            dialogos().erro(QStringLiteral("Codigo invalido"));
            resposta = texto.left(n);
        }
        busca << resposta.toLongLong();
    } else if (ordem == QLatin1String("Cgc")) {
        // This index starts with the client type, so the first character typed is the type and the
        // next 20 are the tax number: "112345" searches type 1 and "12345".
        busca << texto.left(1).toInt() << texto.mid(1, 20);
    } else {
        busca << texto;
    }
    // The branch leads the values when the order starts with it.
    Table& cli = dm_.TClifor;
    if (cli.IndexFields().value(0).compare(QLatin1String("Filial"), Qt::CaseInsensitive) == 0)
        busca.prepend(contexto().FilialAtual);
    cli.FindNearest(busca);
    return resposta;
}

// Each call rebuilds the whole filter, so switching an option off drops its condition. Activity 0
// means no restriction by activity.
void IncNotaLogica::filtra(bool somenteAtivos, int ramoAtividade)
{
    QString extra;
    QVariantList valores;
    if (somenteAtivos) {
        extra += QStringLiteral(" AND Ativo = ?");
        valores << true;
    }
    if (ramoAtividade != 0) {
        extra += QStringLiteral(" AND Cod_RamoAtiv = ?");
        valores << ramoAtividade;
    }
    filtraFilial(extra, valores);
}

int MaiorNumeroNotaRecente(int filial, const QDate& hoje, int fatModNf)
{
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("Notas"));
    // COALESCE keeps invoices with a null series in the count; a plain comparison with 'CUP' would
    // be unknown for them and drop the rows.
    QString sql = QStringLiteral(
        "SELECT MAX(NUM_NOTA) FROM Notas WHERE Filial = ? AND DT_ENTRADA > ? AND SISTEMA = 'F' "
        "AND COALESCE(SERIE, '') <> 'CUP' AND TIPO_NOTA <> 3");
    // The comparison is strict, so the limit day itself is out: on 31 May the limit is 1 May and
    // invoices count from 2 May on.
    QDate desde = hoje.addDays(-30);
    // Here a fixed date replaces the sliding window, so invoices from 1 April 2009 on count, and
    // type 8 is left out as well.
    if (fatModNf == instalacoes::ConferenciaDesde2009) {
        sql += QStringLiteral(" AND TIPO_NOTA <> 8");
        desde = QDate(2009, 3, 31);
    }
    // MAX over no rows is null, which becomes 0, and conferenciaNumero takes 0 as nothing to
    // compare with.
    return ConsultaValor(b, sql, {filial, b.paraMotor(desde, TipoCampo::Date)}).toInt();
}

// True lets the confirmation go on. Only type 1 invoices outside "CUP" mode are checked, and the
// number is questioned only when it equals the highest recent one: with 500 as the highest, 500 is
// questioned while 499 and 501 pass.
bool IncNotaLogica::conferenciaNumero()
{
    const int fat = contexto().FatModNf;
    Table& nota = dm_.TNotas;
    if (contexto().ModoFaturamento == QLatin1String("CUP") || instalacoes::contem(instalacoes::SemConferenciaNumero, fat) ||
        nota[QStringLiteral("Tipo_Nota")].AsInteger() != 1)
        return true;
    const int maior = MaiorNumeroNotaRecente(contexto().FilialAtual, relogio().date(), fat);
    if (maior == 0 || nota[QStringLiteral("Num_Nota")].AsInteger() != maior)
        return true;
    dialogos().mostra(QStringLiteral("Já existe NF com esse numero"));
    // These installations get the message alone, without the password.
    if (instalacoes::contem(instalacoes::NumeroRepetidoSemSenha, fat))
        return true;
    // Set before the password is asked, so that a refusal leaves the dialog open with the focus on
    // the number.
    foco = Foco::Numero;
    return autorizaSenha(140);
}

// A step stops the confirmation in one of two ways. Some return at once; others clear
// OperacaoLiberada and let the next steps run, so the user sees several problems in one go. The
// second kind takes effect at the test just before the header is written, so a new step that
// writes or prints must come after its own look at that flag.
IncNotaLogica::Fim IncNotaLogica::confirma()
{
    foco = Foco::Nenhum;
    const int fat = contexto().FatModNf;
    Table& cli = dm_.TClifor;
    Table& nota = dm_.TNotas;
    auto c = [&](const char* nome) -> Field& { return cli.FieldByName(QString::fromLatin1(nome)); };
    const QString sistema = c("Sistema").AsString();
    const int codigo = int(c("Cod_Clifor").AsInteger());

    // 1. Suppliers are pointed out, never stopped here.
    if (sistema == QLatin1String("1")) {
        dialogos().avisa(QStringLiteral("ATENÇÃO :") + kQuebra +
                         (parametro(QStringLiteral("BloqueiaVendaFornecedores"))
                              ? QStringLiteral("Você está selecionando um fornecedor, e esta empresa está configurada para "
                                               "não emitir notas de venda para fornecedor. Cadastre como cliente!!!")
                              : QStringLiteral("Você está selecionando um fornecedor!!!")));
    }

    // 2. The client's commercial concept.
    const int conceito = int(c("Cod_Conc").AsInteger());
    // Concept 0 means the client has none, and a code without a row in CONCEITO is let through in
    // the same way.
    if (conceito != 0) {
        Table conc(QStringLiteral("CONCEITO"));
        conc.Open();
        if (conc.FindKey({conceito})) {
            const QString msg = conc[QStringLiteral("MSG_TELA")].AsString();
            // Only "S" blocks the sale. Any other value just shows the message, if there is one,
            // with the discount line added when it is above zero.
            if (conc[QStringLiteral("BloqueioVenda")].AsString() != QLatin1String("S")) {
                if (!msg.isEmpty()) {
                    QString t = QStringLiteral("Conceito do cliente\\fornecedor : ") + kQuebra + QStringLiteral("Mensagem : ") + msg +
                                kQuebra;
                    const double desconto = conc[QStringLiteral("DESC_NF")].AsFloat();
                    if (desconto > 0)
                        t += QStringLiteral("Desconto Nota Fiscal : ") + conc[QStringLiteral("DESC_NF")].AsString();
                    dialogos().avisa(t);
                }
            } else {
                QString t = QStringLiteral("ATENÇÃO : Cliente com conceito bloqueado:") + kQuebra +
                            QStringLiteral("Mensagem         : ") + msg + QStringLiteral("\r\n") +
                            QStringLiteral("Motivo Bloqueio : ") + conc[QStringLiteral("MsgTelaBloqueioVenda")].AsString();
                // A blocked concept can be released by password only when this field is "S";
                // otherwise the dialog stays open with no way past this client.
                if (conc[QStringLiteral("BloqueiaVendaSenha")].AsString() != QLatin1String("S")) {
                    dialogos().avisa(t);
                    return Fim::Fica;
                }
                dialogos().avisa(t + kQuebra + QStringLiteral("Liberação de venda mediante senha...214"));
                Contexto& ctx = contexto();
                // The log fields of the context describe the release and are filled before the
                // password is asked. For client 57 the record text ends in "57-" and the client's
                // name.
                ctx.OperacaoLogSenha = QStringLiteral("I");
                ctx.TabelaLogSenha = QStringLiteral("CLIFOR");
                ctx.RegistroLogSenha = QStringLiteral("Libera venda bloqueada por conceito: ") + QString::number(codigo) +
                                       QStringLiteral("-") + c("NOME").AsString();
                if (!autorizaSenha(214))
                    return Fim::Fica;
            }
        }
    }

    // 3. Installations where every client has a seller.
    if (fat == instalacoes::ExigeVendedor && sistema == QLatin1String("0") && c("Cod_Vend1").AsInteger() == 0) {
        // This is the only step that answers Cancela instead of keeping the dialog open.
        dialogos().mostra(QStringLiteral("Cliente sem vendedor."));
        return Fim::Cancela;
    }

    // 4.
    if (c("Transf_ICMS").AsFloat() > 0)
        dialogos().avisa(QStringLiteral("ATENÇÃO :") + kQuebra +
                         QStringLiteral("Cliente com Percentual de TRANSFERÊNCIA DE ICMS selecionado!"));

    // 5.
    OperacaoLiberada = true;

    // 6.
    if (fat == instalacoes::AvisaInscricaoIsenta) {
        const QString ie = c("Insc_Est").AsString().trimmed().toUpper();
        if (ie.isEmpty() || ie == QLatin1String("ISENTO"))
            dialogos().mostra(QStringLiteral("Cliente com inscricão estadual em branco/isento"));
    }

    // 7. The client's tax number.
    const int tipo = int(nota[QStringLiteral("Tipo_Nota")].AsInteger());
    // Client 30000 skips the tax number check whatever the invoice type.
    if (codigo != 30000) {
        // Type 3 follows a branch parameter, while the other types follow the list of exempt
        // installations.
        const bool exige = tipo != 3 ? !instalacoes::contem(instalacoes::DispensaCnpj, fat)
                                     : parametro(QStringLiteral("BloqVendaNfTipo3CliforSemCnpj"));
        const QString estado = c("Estado").AsString().trimmed();
        // State "EX" never needs the number. A blank state excuses it too, except for type 3: with
        // both fields blank and the check on, a type 1 invoice passes and a type 3 one is held.
        if (exige && c("CGC").AsString().trimmed().isEmpty() && estado != QLatin1String("EX") &&
            (tipo == 3 || !estado.isEmpty())) {
            dialogos().mostra(QStringLiteral("Cliente sem CNPJ/CPF"));
            OperacaoLiberada = false;
        }
    }

    // 8. Number and date.
    if (nota[QStringLiteral("Num_Nota")].AsInteger() == 0) {
        dialogos().erro(QStringLiteral("Numero da nota não pode ser vazio"));
        foco = Foco::Numero;
        OperacaoLiberada = false;
    }
    const QDate entrada = nota[QStringLiteral("DT_ENTRADA")].AsDate();
    if (!entrada.isValid()) {
        dialogos().erro(QStringLiteral("Data de entrada não pode ser vazia"));
        // Replaces the focus set by the number check, so with both missing the window goes to the
        // date.
        foco = Foco::Data;
        OperacaoLiberada = false;
    }

    // 9. Closed period.
    if (entrada.isValid() && !ValidaDataProcessamento(QStringLiteral("FATURAMENTO"), entrada))
        return Fim::Fica;

    // 10.
    if (!c("Ativo").AsBoolean()) {
        dialogos().mostra(QStringLiteral("Cadastro do cliente esta inativo"));
        // An inactive client returns at once, and the focus goes to the grid because another
        // client has to be chosen.
        foco = Foco::Grade;
        return Fim::Fica;
    }

    // 11. The number against the last invoices.
    if (!conferenciaNumero())
        return Fim::Fica;

    // 12.
    if (OperacaoLiberada && contexto().ModoFaturamento == QLatin1String("CUP") &&
        contexto().ModeloEcf == QLatin1String("SCHALTER2")) {
        // The header is printed only after every earlier check has passed, since paper cannot be
        // taken back. With no print function installed the result counts as 0, meaning success.
        const int erro = impressoraNota().imprimeCabecalho ? impressoraNota().imprimeCabecalho() : 0;
        if (erro != 0) {
            dialogos().mostra(QStringLiteral("Ocorreu o erro número ") + QString::number(erro));
            OperacaoLiberada = false;
        }
    }
    if (!OperacaoLiberada)
        return Fim::Fica;

    // 13.
    nota[QStringLiteral("Cod_Clifor")].SetAsInteger(codigo);
    // Only "1" and "2" are copied from the client; with any other value the header keeps the
    // freight it already has.
    const QString cifFob = c("CIFFOB").AsString();
    if (cifFob == QLatin1String("1") || cifFob == QLatin1String("2"))
        nota[QStringLiteral("FRT_CIFFOB")].SetAsInteger(cifFob.toInt());
    return Fim::Ok;
}

void IncNotaLogica::atividade() { ultimaAtividade_ = relogio(); }

// Worked out from the clock on each call, so no counter has to be kept. With a limit of 330
// seconds, 100 idle seconds leave 230 and 400 leave 0, never a negative value.
int IncNotaLogica::segundosRestantes() const
{
    return std::max<qint64>(0, tempoSegundos_ - ultimaAtividade_.secsTo(relogio()));
}

// Adding the seconds to midnight turns them into a time for display: 230 shows as 00:03:50.
QString IncNotaLogica::textoTempo() const
{
    return QStringLiteral("Tempo p/ Sair da Janela por Inatividade : ") +
           QTime(0, 0).addSecs(segundosRestantes()).toString(QStringLiteral("HH:mm:ss"));
}

// The plain branch filter also drops the conditions added by filtra. The link comes back last, so
// the list follows the client of the header again.
void IncNotaLogica::fecha()
{
    Table& cli = dm_.TClifor;
    TrocaIndiceTabela(cli, QString());
    filtraFilial();
    cli.SetMasterSource(&dm_.TNotas, QStringLiteral("Filial;Cod_Clifor"));
}

} // namespace krav
