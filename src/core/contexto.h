#pragma once
// The working context: which company, store, branch and installation the
// program works for, who the user is, in which document mode the issuing
// screens run, and the slots in which a dialog leaves its result for the
// screen that opened it. One per process, plain members read and written
// directly: the program has one thread, and screens hand work to each other
// through these values.

#include <QString>
#include <array>
#include <optional>

namespace krav {

/// One entry of the table of companies kept at company choice; empty
/// fields stand for no company.
struct EntradaEmpresa {
    QString Loja;       ///< store number as two digits ("%2.2d")
    QString Diretorio;  ///< data directory, without drive
    QString Nome;
};

inline constexpr int MaximoEmpresas = 50;

struct Contexto {
    // --- Company level (company choice) ---
    bool EmpresaDbAberta = false;
    QString DiretorioDados;
    /// Root of the remote-desktop client's drive; empty: the client share.
    QString RaizClienteTs;
    QString CaminhoAlias;
    bool EmpresaMatriz = false;
    int LojaAtual = 0;
    QString NomeEmpresa;
    std::optional<int> GrupoEmpresa;  ///< unset when no group was asked
    int QuantidadeEmpresas = 0;
    std::array<EntradaEmpresa, MaximoEmpresas> TabelaEmpresas{};
    QString DiretorioMatriz;
    bool MultiEmpresas = false;
    bool ClienteUnico = false;
    bool ProdutoUnico = false;
    QString AliasBanco = QStringLiteral("Tirvel");
    bool LoginExterno = false;
    bool UsuarioLogado = false;
    QString EmpresaDestinoCopia;

    // --- Branch level (branch choice) ---
    int FilialAtual = 0;
    QString FilialAtualTexto;
    QString NomeFilialAtual;
    QString FantasiaFilial;
    QString UfFilial;
    int FatModNf = 0;
    int ModeloNF = 0;
    QString ModeloEcf;
    QString PortaEcf;
    int HandlePortaSweda = 0;
    bool ImpressaoViaTs = false;
    QString PastaClienteTs;
    bool ControlaLimiteCredito = false;
    QString NomeModulo;
    /// "(CAPTION)" of the menu entry that opened the current report, or empty.
    QString TituloMenuRelatorio;
    /// Branch parameter "TempoLogoff" as the invoicing menu read it.
    QString TextoTempoLogoff;
    /// Print the delivery-address note (parameter read by the invoicing menu).
    bool ImprimeObsEnderecoEntrega = false;
    QString NomeSistema;
    QString SistemaPedido;
    QString SistemaDuplicata;

    // --- User ---
    QString UsuarioAtual;   ///< up to 6 characters
    QString NivelUsuario;   ///< "USU", "ADM", "SUP"; empty until a user is identified

    // --- Document modes ---
    QString ModoFaturamento;     ///< "FAT", "CUP", "PED" ("DIF" only compared)
    QString SubModoFaturamento;  ///< "NFC", "NFS", "NFB", "CFC", "CFS", "CFR", "CTR"
    /// "ABNT 5891" switches every rounding of the program to half-to-even.
    QString RegraArredondamento;

    // --- Hand-over slots ---
    int ClientePesquisado = 0;
    QString NomeClientePesquisado;
    int ClienteCadastrado = 0;
    int ProdutoPesquisado = 0;
    QString DescricaoProdutoPesquisado;
    int ProdutoCadastrado = 0;
    int TransportadoraPesquisada = 0;
    int NaturezaPesquisada = 0;
    QString ComplementoNaturezaPesquisada;
    int CondicaoPagamentoPedido = 0;
    int TransportadoraPedido = 0;
    QString ResultadoSelecaoMultipla;
    QString EmailsSelecionados;
    QString NumeroNotaClonada;
    QString FormatoExportacao;

    // --- Folders of the shared services ---
    QString DiretorioTmpDb;
    QString DiretorioIni;
    QString DiretorioRelCfg;

    // --- Texts of the operation-password log, filled by the prompt's callers ---
    QString RegistroLogSenha;
    QString TabelaLogSenha;
    QString OperacaoLogSenha;

    // --- Trace of the last query, for the point of sale's error reports ---
    QString NomeComponenteConsulta;
    QString NomeConsulta;
    QString SqlConsulta;
};

/// The process's working context.
Contexto& contexto();

/// Puts every value back to its start-of-process default.
void reiniciaContexto();

} // namespace krav
