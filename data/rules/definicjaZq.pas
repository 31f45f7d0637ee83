{ Reguły kontroli sprawozdań Pellar.
  Reguły zbiorcze (D, W, RB30-RB33, RB50, RBZZ, BILJ) zostawiają w WstawBledy.SQL.Text zapytanie,
  którego każdy wiersz jest jednym błędem (kolumny IdSpraw, Dzial, Rozdzial, Par, Lewa, Prawa,
  Operator, Status, OpisE). Parametry zapytania (:IdSpraw, :DataKw, :Sprawozd, ...) pochodzą
  z tabeli SystemTable; DataKw to ostatni dzień okresu sprawozdawczego (data), na który
  sprawdza się słowniki klasyfikacji. Zapytanie tylko odczytuje dane. }

{ Wiersz sumy rozdziału (STATUS 1) różny od sumy pozycji rozdziału (STATUS 0) w kolumnie Kol. }
function SumaRozdzialu(Tabela, Kol, Klucz: String): String;
begin
  Result := 'SELECT s.IDSPRAW AS IdSpraw, s.DZIAL AS Dzial, s.ROZDZIAL AS Rozdzial, ''1'' AS Status, ' +
    '''' + Kol + ''' AS OpisE, ''='' AS Operator, COALESCE(s.' + Kol + ', 0) AS Lewa, ' +
    'COALESCE((SELECT SUM(p.' + Kol + ') FROM ' + Tabela + ' p WHERE p.IDSPRAW = s.IDSPRAW AND ' + Klucz +
    ' AND p.STATUS = ''0''), 0) AS Prawa ' +
    'FROM ' + Tabela + ' s WHERE s.IDSPRAW = :IdSpraw AND s.STATUS = ''1'' AND ' +
    'ROUND(COALESCE(s.' + Kol + ', 0), 2) <> ROUND(COALESCE((SELECT SUM(p.' + Kol + ') FROM ' + Tabela +
    ' p WHERE p.IDSPRAW = s.IDSPRAW AND ' + Klucz + ' AND p.STATUS = ''0''), 0), 2)';
end;

{ Sumy wszystkich kolumn z listy Kolumny (nazwy rozdzielone przecinkami). }
function SumyRozdzialow(Tabela, Kolumny, Klucz: String): String;
var Reszta, Kol: String;
    P: Integer;
begin
  Result := '';
  Reszta := Kolumny + ',';
  while Reszta <> '' do
  begin
    P := Pos(',', Reszta);
    Kol := Trim(Copy(Reszta, 1, P - 1));
    Reszta := Copy(Reszta, P + 1, Length(Reszta));
    if Kol <> '' then
    begin
      if Result <> '' then
        Result := Result + ' UNION ALL ';
      Result := Result + SumaRozdzialu(Tabela, Kol, Klucz);
    end;
  end;
end;

{ Kwoty ujemne w kolumnie Kol pozycji sprawozdania. Błąd wskazuje kolumnę (Pole), w której jest
  kwota, i status wiersza (Status: wyrażenie SQL; wiersz sumy rozdziału ma status 1). }
function UjemneStatus(Tabela, Kol, Status: String): String;
begin
  Result := 'SELECT IDSPRAW AS IdSpraw, DZIAL AS Dzial, ROZDZIAL AS Rozdzial, PAR AS Par, ' + Status +
    ' AS Status, ''' + Kol + ''' AS Pole, ''' + Kol + ''' AS OpisE, ''>='' AS Operator, ' + Kol +
    ' AS Lewa, 0 AS Prawa ' +
    'FROM ' + Tabela + ' WHERE IDSPRAW = :IdSpraw AND ROUND(' + Kol + ', 2) < 0';
end;

function Ujemne(Tabela, Kol: String): String;
begin
  Result := UjemneStatus(Tabela, Kol, 'STATUS');
end;

{ Pozycje z działem, rozdziałem albo paragrafem spoza klasyfikacji obowiązującej na koniec okresu. }
function BlednyDzial(Tabela, Warunek: String): String;
begin
  Result := 'SELECT d.IDSPRAW AS IdSpraw, d.DZIAL AS Dzial, d.ROZDZIAL AS Rozdzial, d.PAR AS Par, ' +
    '''!'' AS Operator FROM ' + Tabela + ' d WHERE d.IDSPRAW = :IdSpraw AND ' + Warunek +
    ' AND COALESCE(d.DZIAL, '''') <> '''' AND NOT EXISTS (SELECT 1 FROM S_DZIAL k WHERE k.DZIAL = d.DZIAL ' +
    'AND k.DPOCZ <= :DataKw AND k.DKON >= :DataKw)';
end;

function BlednyRozdzial(Tabela, Warunek: String): String;
begin
  Result := 'SELECT d.IDSPRAW AS IdSpraw, d.DZIAL AS Dzial, d.ROZDZIAL AS Rozdzial, d.PAR AS Par, ' +
    '''!'' AS Operator FROM ' + Tabela + ' d WHERE d.IDSPRAW = :IdSpraw AND ' + Warunek +
    ' AND COALESCE(d.ROZDZIAL, '''') <> '''' AND NOT EXISTS (SELECT 1 FROM S_ROZDZ k WHERE k.DZIAL = d.DZIAL ' +
    'AND k.ROZDZIAL = d.ROZDZIAL AND k.DPOCZ <= :DataKw AND k.DKON >= :DataKw)';
end;

{ Paragraf pozycji (pierwsze trzy znaki) w słowniku paragrafów, w którym jego GPW zawiera literę Typ
  (wyrażenie SQL). }
function BlednyParagrafTypu(Tabela, Slownik, Warunek, Typ: String): String;
begin
  Result := 'SELECT d.IDSPRAW AS IdSpraw, d.DZIAL AS Dzial, d.ROZDZIAL AS Rozdzial, d.PAR AS Par, ' +
    '''!'' AS Operator FROM ' + Tabela + ' d WHERE d.IDSPRAW = :IdSpraw AND ' + Warunek +
    ' AND COALESCE(d.PAR, '''') <> '''' AND NOT EXISTS (SELECT 1 FROM ' + Slownik + ' k WHERE d.PAR LIKE k.PAR || ''%'' ' +
    'AND k.GPW LIKE ''%'' || ' + Typ + ' || ''%'' AND k.DPOCZ <= :DataKw AND k.DKON >= :DataKw)';
end;

{ Paragraf w słowniku dla typu jednostki sprawozdania. }
function BlednyParagraf(Tabela, Slownik, Warunek: String): String;
begin
  Result := BlednyParagrafTypu(Tabela, Slownik, Warunek, 'CAST(:Sprawozd AS VARCHAR(10))');
end;

{ Dział i rozdział planu finansowego: każdy wiersz sprawozdania niesie te same, więc błąd jest
  jeden na sprawozdanie, nie na wiersz. }
function BlednyDzialPlanu(Tabela: String): String;
begin
  Result := 'SELECT DISTINCT d.IDSPRAW AS IdSpraw, d.DZIAL AS Dzial, d.ROZDZIAL AS Rozdzial, ''!'' AS Operator ' +
    'FROM ' + Tabela + ' d WHERE d.IDSPRAW = :IdSpraw AND COALESCE(d.DZIAL, '''') <> '''' AND NOT EXISTS ' +
    '(SELECT 1 FROM S_DZIAL k WHERE k.DZIAL = d.DZIAL AND k.DPOCZ <= :DataKw AND k.DKON >= :DataKw)';
end;

function BlednyRozdzialPlanu(Tabela: String): String;
begin
  Result := 'SELECT DISTINCT d.IDSPRAW AS IdSpraw, d.DZIAL AS Dzial, d.ROZDZIAL AS Rozdzial, ''!'' AS Operator ' +
    'FROM ' + Tabela + ' d WHERE d.IDSPRAW = :IdSpraw AND COALESCE(d.ROZDZIAL, '''') <> '''' AND NOT EXISTS ' +
    '(SELECT 1 FROM S_ROZDZ k WHERE k.DZIAL = d.DZIAL AND k.ROZDZIAL = d.ROZDZIAL AND k.DPOCZ <= :DataKw ' +
    'AND k.DKON >= :DataKw)';
end;

{ Liczba kontrolna wpisana w wierszu sumy rozdziału różna od wyliczonej. }
function LiczbaKontrolna(Tabela, Sumy: String): String;
begin
  Result := 'SELECT s.IDSPRAW AS IdSpraw, s.DZIAL AS Dzial, s.ROZDZIAL AS Rozdzial, ''1'' AS Status, ' +
    '''!'' AS Operator, ''wpisana '' || COALESCE(s.PAR, '''') || '', wyliczona '' || COALESCE(m.APAR, '''') AS OpisE ' +
    'FROM ' + Tabela + ' s JOIN ' + Sumy + ' m ON m.IDSPRAW = s.IDSPRAW AND m.DZIAL = s.DZIAL ' +
    'AND m.ROZDZIAL = s.ROZDZIAL WHERE s.IDSPRAW = :IdSpraw AND s.STATUS = ''1'' ' +
    'AND COALESCE(s.PAR, '''') <> COALESCE(m.APAR, '''')';
end;

const
  KluczDW = 'p.DZIAL = s.DZIAL AND p.ROZDZIAL = s.ROZDZIAL';
  Pozycje = 'd.STATUS = ''0''';

{ ---- Rb-27S (D) ---- }
function D_SUMY(S: String): String;
begin
  WstawBledy.SQL.Text := SumyRozdzialow('ZqD2', 'R1,R2,R3,R4,R9,R10,R5,R6,R7,R8', KluczDW);
end;

function D_KONTROLNA(S: String): String;
begin
  WstawBledy.SQL.Text := LiczbaKontrolna('ZqD2', 'ZqD2SUM');
end;

function D_DZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyDzial('ZqD2', Pozycje);
end;

function D_ROZDZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyRozdzial('ZqD2', Pozycje);
end;

function D_PARAGRAF(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyParagraf('ZqD2', 'S_PARD', Pozycje);
end;

function D_PLAN_UJEMNY(S: String): String;
begin
  WstawBledy.SQL.Text := Ujemne('ZqD2', 'R1');
end;

{ ---- Rb-28S (W) ---- }
function W_SUMY(S: String): String;
begin
  WstawBledy.SQL.Text := SumyRozdzialow('ZqW2', 'R1,R10,R4,R11,R12,R9', KluczDW);
end;

function W_KONTROLNA(S: String): String;
begin
  WstawBledy.SQL.Text := LiczbaKontrolna('ZqW2', 'ZqW2SUM');
end;

function W_DZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyDzial('ZqW2', Pozycje);
end;

function W_ROZDZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyRozdzial('ZqW2', Pozycje);
end;

function W_PARAGRAF(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyParagraf('ZqW2', 'S_PARW', Pozycje);
end;

function W_UJEMNE(S: String): String;
begin
  WstawBledy.SQL.Text := Ujemne('ZqW2', 'R1') + ' UNION ALL ' + Ujemne('ZqW2', 'R4');
end;

{ ---- Rb-30 .. Rb-33 ---- }
function RB3X_DZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyDzialPlanu('ZqRB30') + ' UNION ALL ' + BlednyDzialPlanu('ZqRB31') +
    ' UNION ALL ' + BlednyDzialPlanu('ZqRB32') + ' UNION ALL ' + BlednyDzialPlanu('ZqRB33');
end;

function RB3X_ROZDZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyRozdzialPlanu('ZqRB30') + ' UNION ALL ' + BlednyRozdzialPlanu('ZqRB31') +
    ' UNION ALL ' + BlednyRozdzialPlanu('ZqRB32') + ' UNION ALL ' + BlednyRozdzialPlanu('ZqRB33');
end;

{ Paragrafy wierszy dochodów (kod G) i wydatków (kod M) planu finansowego w słowniku paragrafów
  dopuszczonych w planach finansowych (litera S w GPW), jak w formularzu. }
function ParagrafyPlanu(Tabela: String): String;
begin
  Result := BlednyParagrafTypu(Tabela, 'S_PARD', 'd.KOD = ''G''', '''S''') + ' UNION ALL ' +
    BlednyParagrafTypu(Tabela, 'S_PARW', 'd.KOD = ''M''', '''S''');
end;

function RB3X_PARAGRAF(S: String): String;
begin
  WstawBledy.SQL.Text := ParagrafyPlanu('ZqRB30') + ' UNION ALL ' + ParagrafyPlanu('ZqRB31') +
    ' UNION ALL ' + ParagrafyPlanu('ZqRB32') + ' UNION ALL ' + ParagrafyPlanu('ZqRB33');
end;

{ Ujemne kwoty planów finansowych poza wierszami, które mają znak z definicji: stan środków
  obrotowych netto (W 070) oraz w Rb-31 wynik brutto (S 100), zysk do podziału (R 200)
  i strata (R 110). }
function UjemneRb3x(Tabela, Kol, Znakowe: String): String;
begin
  Result := UjemneStatus(Tabela, Kol, '''''') + ' AND NOT (COALESCE(KOD, '''') = ''W'' AND COALESCE(PAR, '''') = ''070'')' +
    Znakowe;
end;

function RB3X_UJEMNE(S: String): String;
var Rb31: String;
begin
  Rb31 := ' AND NOT (COALESCE(KOD, '''') = ''S'' AND COALESCE(PAR, '''') = ''100'')' +
    ' AND NOT (COALESCE(KOD, '''') = ''R'' AND COALESCE(PAR, '''') IN (''200'', ''110''))';
  WstawBledy.SQL.Text := UjemneRb3x('ZqRB30', 'R1', '') + ' UNION ALL ' + UjemneRb3x('ZqRB30', 'R4', '') +
    ' UNION ALL ' + UjemneRb3x('ZqRB31', 'R1', Rb31) + ' UNION ALL ' + UjemneRb3x('ZqRB31', 'R4', Rb31) +
    ' UNION ALL ' + UjemneRb3x('ZqRB32', 'R1', '') + ' UNION ALL ' + UjemneRb3x('ZqRB32', 'R4', '') +
    ' UNION ALL ' + UjemneRb3x('ZqRB33', 'R1', '') + ' UNION ALL ' + UjemneRb3x('ZqRB33', 'R4', '');
end;

{ ---- Rb-50 ---- }
function RB50_SUMY(S: String): String;
begin
  WstawBledy.SQL.Text := SumyRozdzialow('ZqRB50', 'KW1,KW2',
    KluczDW + ' AND p.SYMBOL = s.SYMBOL AND p.KODN = s.KODN');
end;

function RB50_DZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyDzial('ZqRB50', Pozycje);
end;

function RB50_ROZDZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyRozdzial('ZqRB50', Pozycje);
end;

{ Arkusze dochodów (D) biorą paragrafy dochodów, arkusze wydatków (W, A, B) paragrafy wydatków. }
function RB50_PARAGRAF(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyParagraf('ZqRB50', 'S_PARD', Pozycje + ' AND d.SYMBOL = ''D''') + ' UNION ALL ' +
    BlednyParagraf('ZqRB50', 'S_PARW', Pozycje + ' AND COALESCE(d.SYMBOL, '''') <> ''D''');
end;

{ ---- Rb-27ZZ ---- }
function RBZZ_SUMY(S: String): String;
begin
  WstawBledy.SQL.Text := SumyRozdzialow('ZqRBZZ', 'R1,R2,R4,R11,R12,R10,R5,R6', KluczDW);
end;

function RBZZ_DZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyDzial('ZqRBZZ', Pozycje);
end;

function RBZZ_ROZDZIAL(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyRozdzial('ZqRBZZ', Pozycje);
end;

function RBZZ_PARAGRAF(S: String): String;
begin
  WstawBledy.SQL.Text := BlednyParagraf('ZqRBZZ', 'S_PARD', Pozycje);
end;

{ ---- Bilans jednostki ---- }
function SumaStrony(Typ, Kol: String): String;
begin
  Result := '(SELECT SUM(b.' + Kol + ') FROM ZqBILJ b JOIN ZqBILPOZ z ON z.ID_BILPOZ = b.ID_BILPOZ ' +
    'WHERE b.IDSPRAW = r.IDSPRAW AND z.TYP = ''' + Typ + ''' AND z.KOLEJ = 10000)';
end;

function Bilansuje(Kol, Opis: String): String;
begin
  Result := 'SELECT t.IdSpraw, t.Lewa, t.Prawa, ''='' AS Operator, ''' + Opis + ''' AS OpisE FROM ' +
    '(SELECT r.IDSPRAW AS IdSpraw, COALESCE(' + SumaStrony('A', Kol) + ', 0) AS Lewa, COALESCE(' +
    SumaStrony('P', Kol) + ', 0) AS Prawa FROM ZqSPRAWOZD r WHERE r.IDSPRAW = :IdSpraw) t ' +
    'WHERE ROUND(t.Lewa, 2) <> ROUND(t.Prawa, 2)';
end;

function BILJ_BILANS(S: String): String;
begin
  WstawBledy.SQL.Text := Bilansuje('SPOCZ', 'na początek roku') + ' UNION ALL ' + Bilansuje('SKON', 'na koniec roku');
end;
