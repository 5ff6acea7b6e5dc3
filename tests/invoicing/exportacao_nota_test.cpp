// The support export of one document on both engines: the fifteen tables
// read back through the Paradox library, the document's siblings of other
// types with it, a second export replacing the first, nothing written
// beside the program, and the supervisor-only command.

#include "fatura_fixture.h"
#include "invoicing/tela/exportacao_nota.h"
#include "invoicing/tela/janela_fatura_logica.h"

#include "core/caminhos.h"
#include "data/catalogo.h"
#include "data/dataset.h"
#include "support/dialogos_roteiro.h"
#include "support/leitura_paradox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

using namespace krav;
using krav::teste::Casa;
using krav::teste::DialogosRoteiro;

namespace {

// The export is asked for by this day; the fixture also writes a document dated one day later,
// which must stay out of the files.
const QDate kDia(2011, 3, 5);

std::vector<QStringList> le(const QString& arquivo) { return teste::leTabelaParadox(arquivo); }

// Turns a field name into its position in the catalogue definition, ignoring case, so rows read
// from a file can be indexed by name. This holds only while the exported columns follow the
// catalogue's order. An unknown name marks the test as failed and yields 0, so the caller still
// gets an index it can use.
int coluna(const char* tabela, const char* campo)
{
    const DefTabela& d = Catalogo::global().obtem(QString::fromLatin1(tabela));
    for (size_t k = 0; k < d.campos.size(); ++k)
        if (d.campos[k].nome.compare(QLatin1String(campo), Qt::CaseInsensitive) == 0)
            return int(k);
    ADD_FAILURE() << campo;
    return 0;
}

class ExportacaoNotaTeste : public teste::EmpresaFatura {
protected:
    void SetUp() override
    {
        EmpresaFatura::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so the failure
        // has to be checked here before more rows are written.
        if (HasFatalFailure())
            return;
        registraTabelasMovPed();
        // Writes one header, one item and one Duplicat row for a document. The Duplicat row has no
        // type field, so its Duplicata text joins number, type and day, as in 300-2-5, to keep the
        // rows of sibling documents distinct.
        auto nota = [](int numero, int tipo, const QDate& dia) {
            teste::gravaLinha("Notas", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5},
                                        {"DT_ENTRADA", dia}, {"SISTEMA", "F"}, {"VLR_NOTA", 30.5}});
            teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", numero}, {"Tipo_Nota", tipo}, {"Cod_Clifor", 5},
                                        {"DT_ENTRADA", dia}, {"Num_Item", 1}, {"Cod_Reduz", 10}, {"DESCR_PROD", "AÇO"}});
            teste::gravaLinha("Duplicat", {{"Filial", 1}, {"Nota", numero}, {"Cod_Clifor", 5}, {"Data_Ent", dia},
                                           {"Duplicata", QStringLiteral("%1-%2-%3").arg(numero).arg(tipo).arg(dia.day())}});
        };
        // Against an export of number 300 on kDia, the first two documents belong in the files,
        // the third differs in the day and the fourth in the number.
        nota(300, 1, kDia);
        nota(300, 2, kDia); // a sibling of another type
        nota(300, 1, kDia.addDays(1));
        nota(301, 1, kDia);
        teste::gravaLinha("Pdcps", {{"Filial", 1}, {"Sistema", "0"}, {"Num_Pdcp", 7}, {"Cod_Clifor", 5},
                                    {"ObservMemo", QString(300, QLatin1Char('m'))}});
        // SoSupervisor sets DiretorioDados to this same company folder, so both tests look for the
        // files in one place.
        pasta_ = pastaExportacaoNota(caminhos::pastaEmpresa(QStringLiteral("EMPRESA")));
    }
    // A folder that does not exist gives an empty list, so this also works before the first
    // export.
    QStringList bkpEm(const QString& p) { return QDir(p).entryList({QStringLiteral("BKP_*")}, QDir::Files); }
    QString pasta_;
};

TEST_P(ExportacaoNotaTeste, QuinzeTabelasComOsIrmaosDeOutroTipo)
{
    // The document is named by branch, number, client and day, without a type; that is why type 2
    // comes along with type 1.
    const DocumentoExportado doc{1, 300, 5, kDia};
    for (int vez : {1, 2}) {
        SCOPED_TRACE(vez);
        // The new item raises Notai from two rows to three while the other counts stay, so rows
        // appended to the old files would show up as larger counts.
        if (vez == 2) // the second export replaces every file of the first
            teste::gravaLinha("Notai", {{"Filial", 1}, {"Num_Nota", 300}, {"Tipo_Nota", 1}, {"Cod_Clifor", 5},
                                        {"DT_ENTRADA", kDia}, {"Num_Item", 2}, {"Cod_Reduz", 11}});
        ASSERT_EQ(ExportaNotaSuporte(banco(), doc, pasta_), QString());
        const QDir d(pasta_);
        for (const QString& f : arquivosExportacaoNota())
            EXPECT_TRUE(d.exists(f)) << f.toStdString();
        EXPECT_EQ(arquivosExportacaoNota().size(), 15);
        // The fifteen tables and the memo files of the two with memos.
        EXPECT_EQ(bkpEm(pasta_).size(), 17) << bkpEm(pasta_).join(' ').toStdString();
        EXPECT_TRUE(d.exists("BKP_Filial.MB"));
        const auto notas = le(d.filePath("BKP_Notas.db"));
        ASSERT_EQ(notas.size(), 2u);
        // Paradox stores a date as a day count in which 1 January of year 1 is day 1. The
        // library's serial number less the offset gives it: for 5 March 2011, 2455626 - 1721425 =
        // 734201.
        const long dia = PX_GregorianToSdn(2011, 3, 5) - 1721425;
        for (const QStringList& l : notas) {
            EXPECT_EQ(l[coluna("Notas", "Num_Nota")], "300");
            EXPECT_EQ(l[coluna("Notas", "DT_ENTRADA")], QString::number(dia));
        }
        const auto itens = le(d.filePath("BKP_Notai.db"));
        EXPECT_EQ(itens.size(), vez == 1 ? 2u : 3u);
        // Row 0 has to be one of the fixture's items, since the item added in the second pass has
        // no DESCR_PROD.
        EXPECT_EQ(itens[0][coluna("Notai", "DESCR_PROD")], QString::fromUtf8("AÇO"));
        // The rows 300-1-5 and 300-2-5; 300-1-6 is of the next day and 301-1-5 of another number.
        EXPECT_EQ(le(d.filePath("BKP_Duplicat.db")).size(), 2u);
        EXPECT_EQ(le(d.filePath("BKP_Filial.db")).size(), 1u);
        EXPECT_EQ(le(d.filePath("BKP_Pdcps.db")).size(), 1u);
        QFile memo(d.filePath("BKP_Pdcps.Mb"));
        ASSERT_TRUE(memo.open(QIODevice::ReadOnly));
        EXPECT_TRUE(memo.readAll().contains(QByteArray(300, 'm')));
    }
    // Nothing beside the program or in the station's folder.
    EXPECT_TRUE(bkpEm(QCoreApplication::applicationDirPath()).isEmpty());
    EXPECT_TRUE(bkpEm(caminhos::estacao()).isEmpty());
    EXPECT_TRUE(bkpEm(QDir::currentPath()).isEmpty());
}

TEST_P(ExportacaoNotaTeste, SoSupervisor)
{
    TelaMovFaturaSemJanela tela;
    MovFaturaLogica logica(tela, DMMovPed());
    JanelaFaturaLogica janela(logica, DMMovPed());
    janela.FormCreate();
    Table& n = DMMovPed().TNotas;
    // Number 300 exists with two types and on two days, so the type and the day are needed to land
    // on one document.
    ASSERT_TRUE(n.Locate(QStringLiteral("Filial;Num_Nota;Tipo_Nota;DT_ENTRADA"), {1, 300, 1, kDia}));
    contexto().DiretorioDados = caminhos::pastaEmpresa(QStringLiteral("EMPRESA"));
    const QString pergunta = QStringLiteral("Confirma exportação de dados??? Porcedimento pode demorar alguns instantes...");
    struct Caso {
        const char* nivel;
        Botao resposta;
        bool exporta;
    };
    // The exporting case must come last: the two refusals expect a folder without BKP_ files, and
    // nothing empties it between cases. Nenhum stands for a user who gets the refusal message and
    // no question.
    for (const Caso& c : {Caso{"USU", Botao::Nenhum, false}, Caso{"SUP", Botao::Nao, false}, Caso{"SUP", Botao::Sim, true}}) {
        SCOPED_TRACE(c.nivel);
        contexto().NivelUsuario = QString::fromLatin1(c.nivel);
        DialogosRoteiro r;
        if (c.resposta == Botao::Nenhum)
            r.mensagem(Casa::texto("Somente super usuario tem privilegios para esta função..."), Botao::Ok);
        else
            r.mensagem(Casa::texto(pergunta), c.resposta);
        if (c.exporta)
            r.mensagem(Casa::texto("Exportação concluida... verifique na pasta : \r\r" + QDir::toNativeSeparators(pasta_)
                                   + QDir::separator()),
                       Botao::Ok);
        EXPECT_EQ(ExportacaoNota(janela).Exportaodenotaespecficaparaanalisetirvel1Click(), c.exporta);
        // The expected messages are queued before the command runs, so a count of zero shows that
        // each one was really displayed.
        EXPECT_EQ(r.pendentes(), 0);
        EXPECT_EQ(bkpEm(pasta_).isEmpty(), !c.exporta);
    }
}

KRAV_NOS_DOIS_MOTORES(ExportacaoNotaTeste);

} // namespace
