/*
 * Copies one document and its registries from the database into Paradox files, driven by a fixed
 * table of sources, target names and row conditions. The command checks the list, the user's
 * level, the answer and the data folder, then takes the document's key from the current row and
 * hands it on. Each source is created as an empty file, filled row by row from one query and
 * closed before the next begins. The first error ends the run and travels back as text, which the
 * command shows.
 */
#include "invoicing/tela/exportacao_nota.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "services/tabela_paradox.h"

#include <QDir>
#include <QSqlQuery>

namespace krav {

namespace {

// `Toda` copies the table without a condition. The other two filter on the same four key values
// and differ only in the names of the number and date columns.
enum class Condicao { Toda, Documento, Duplicatas };

struct TabelaExportada {
    const char* tabela;
    const char* arquivo;
    const char* memo; ///< the memo file, for tables with memo fields
    Condicao condicao;
};

// In the order they are written.
const TabelaExportada kTabelas[] = {
    {"estproma", "BKP_Estproma.db", "BKP_Estproma.MB", Condicao::Toda},
    {"PrecoCli", "BKP_PrecoCli.db", "BKP_PrecoCli.MB", Condicao::Toda},
    {"AliqBase", "BKP_AliqBase.db", "BKP_AliqBase.MB", Condicao::Toda},
    {"ALIQBASE_Importacao", "BKP_ALIQBASE_Importacao.db", "BKP_ALIQBASE_Importacao.MB", Condicao::Toda},
    {"Clifor", "BKP_Clifor.db", "BKP_Clifor.MB", Condicao::Toda},
    {"Filial", "BKP_Filial.db", "BKP_Filial.MB", Condicao::Toda},
    {"Pdcps", "BKP_Pdcps.db", "BKP_Pdcps.Mb", Condicao::Toda},
    {"Pdcpi", "BKP_Pdcpi.db", "BKP_Pdcpi.MB", Condicao::Toda},
    {"Pdcpo", "BKP_Pdcpo.db", "BKP_Pdcpo.MB", Condicao::Toda},
    {"BaixaDpl", "BKP_BaixaDpl.db", "BKP_BaixaDpl.MB", Condicao::Toda},
    {"Notas", "BKP_Notas.db", "BKP_Notas.MB", Condicao::Documento},
    {"Notai", "BKP_Notai.db", "BKP_Notai.MB", Condicao::Documento},
    {"Notas3", "BKP_Notas3.db", "BKP_Notas3.MB", Condicao::Documento},
    {"Notai3", "BKP_Notai3.db", "BKP_Notai3.MB", Condicao::Documento},
    {"Duplicat", "BKP_Duplicat.db", "BKP_Duplicat.MB", Condicao::Duplicatas},
};

// Blob fields count too, since they also need the memo file beside the table.
bool temMemo(const DefTabela& def)
{
    for (const DefCampo& c : def.campos)
        if (c.tipo == TipoCampo::Memo || c.tipo == TipoCampo::Blob)
            return true;
    return false;
}

/// One table's rows into its file: the catalogue's columns, the condition
/// on bound values.
QString exportaTabela(Banco& b, const TabelaExportada& t, const DocumentoExportado& doc, const QDir& pasta)
{
    // The catalogue's definition gives both the columns of the query and the fields of the file,
    // so the two agree.
    const DefTabela& def = Catalogo::global().obtem(QString::fromLatin1(t.tabela));
    b.garanteTabela(def);
    QStringList colunas;
    // The columns are named one by one in catalogue order; position k of a result row must belong
    // to `def.campos[k]`, which the copy loop relies on for the types.
    for (const DefCampo& c : def.campos)
        colunas << b.nomeSql(c.nome);
    // Takes the catalogue's own spelling of a column and falls back on the given name when the
    // definition lacks it.
    auto coluna = [&](const char* nome) {
        const DefCampo* c = def.campo(QString::fromLatin1(nome));
        return b.nomeSql(c ? c->nome : QString::fromLatin1(nome));
    };
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(colunas.join(QStringLiteral(", ")), b.nomeSql(def.nome));
    QVariantList valores;
    if (t.condicao != Condicao::Toda) {
        const bool duplicata = t.condicao == Condicao::Duplicatas;
        sql += QStringLiteral(" WHERE %1 = ? AND %2 = ? AND %3 = ? AND %4 = ?")
                   .arg(coluna("Filial"), coluna(duplicata ? "Nota" : "Num_Nota"), coluna("Cod_Clifor"),
                        coluna(duplicata ? "Data_Ent" : "DT_ENTRADA"));
        // Same order as the four placeholders above. The date goes through `paraMotor` to take the
        // form the engine compares with.
        valores << doc.filial << doc.numNota << doc.codClifor << b.paraMotor(doc.dtEntrada, TipoCampo::Date);
    }
    const QString memo = temMemo(def) ? pasta.filePath(QString::fromLatin1(t.memo)) : QString();
    TabelaParadox arquivo;
    // The file is created before the query runs, so a folder or file that can't be written costs
    // no read.
    QString erro = arquivo.cria(pasta.filePath(QString::fromLatin1(t.arquivo)), camposParadox(def), 0, memo);
    if (!erro.isEmpty())
        return erro;
    QSqlQuery q = b.executa(sql, valores);
    const int n = int(def.campos.size());
    QVariantList linha;
    // Stops at the first row the file refuses; `erro` then holds the reason.
    while (erro.isEmpty() && q.next()) {
        linha.clear();
        for (int k = 0; k < n; ++k)
            linha << Banco::doMotor(q.value(k), def.campos[size_t(k)].tipo);
        erro = arquivo.insere(linha);
    }
    // The query and the file are closed before the error is looked at, so a refused row doesn't
    // leave them open. A row's error goes before one from closing, as it came first.
    q.finish();
    const QString fim = arquivo.fecha();
    if (!erro.isEmpty())
        return erro + QStringLiteral(" em ") + QString::fromLatin1(t.arquivo);
    return fim;
}

} // namespace

QStringList arquivosExportacaoNota()
{
    QStringList r;
    for (const TabelaExportada& t : kTabelas)
        r << QString::fromLatin1(t.arquivo);
    return r;
}

QString pastaExportacaoNota(const QString& diretorioDados)
{
    return caminhos::junta(diretorioDados, QStringLiteral("TmpDb/ExpTabelas"));
}

// `mkpath` also succeeds when the folder is already there, so a repeated export passes this step.
QString ExportaNotaSuporte(Banco& b, const DocumentoExportado& doc, const QString& pasta)
{
    if (!QDir().mkpath(pasta))
        return QStringLiteral("Não foi possível criar a pasta ") + QDir::toNativeSeparators(pasta);
    const QDir dir(pasta);
    for (const TabelaExportada& t : kTabelas) {
        const QString erro = exportaTabela(b, t, doc, dir);
        if (!erro.isEmpty())
            return erro;
    }
    return QString();
}

// The checks run from the cheapest to the question, and the folder is checked before anything is
// created. An empty or closed list ends silently; the other refusals show a message, except a
// question not answered with yes.
bool ExportacaoNota::Exportaodenotaespecficaparaanalisetirvel1Click()
{
    Table& n = j_.dm.TNotas;
    if (!n.Active() || n.IsEmpty())
        return false;
    const Contexto& ctx = contexto();
    if (ctx.NivelUsuario != QLatin1String("SUP")) {
        dialogos().mostra(QStringLiteral("Somente super usuario tem privilegios para esta função..."));
        return false;
    }
    if (dialogos().confirma(QStringLiteral("Confirma exportação de dados??? Porcedimento pode demorar alguns instantes..."))
        != Botao::Sim)
        return false;
    // The key is copied out of the current row here, so the export works on plain values and not
    // on the list's cursor.
    const DocumentoExportado doc{int(n[QStringLiteral("Filial")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
                                 int(n[QStringLiteral("Cod_Clifor")].AsInteger()), n[QStringLiteral("DT_ENTRADA")].AsDate()};
    // Beside the company's data, never in the program's folder.
    if (ctx.DiretorioDados.trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("A pasta de dados da empresa não está definida; nada foi exportado."));
        return false;
    }
    const QString pasta = pastaExportacaoNota(ctx.DiretorioDados);
    QString erro;
    // A database failure may arrive as an exception and a file failure as a returned text; both
    // end in `erro` and share one message.
    try {
        erro = ExportaNotaSuporte(n.banco(), doc, pasta);
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    if (!erro.isEmpty()) {
        dialogos().erro(QStringLiteral("A exportação parou: ") + erro);
        return false;
    }
    dialogos().caixa(QStringLiteral("Exportação concluida... verifique na pasta : \r\r")
                         + QDir::toNativeSeparators(pasta) + QDir::separator(),
                     QString(), Botao::Ok, TipoMensagem::Informacao);
    return true;
}

} // namespace krav
