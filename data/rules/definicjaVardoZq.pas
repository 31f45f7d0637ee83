{ Reguły kontroli sprawozdań o stałym układzie (Rb-Z, Rb-N, Rb-PDP, wniosek o subwencję,
  należności i zobowiązania długu publicznego). Funkcja wywoływana jest dla każdego wiersza
  sprawozdania; FieldByName czyta pole sprawdzanego wiersza. Wynik 'lewa#prawa#warunek#źródło'
  oznacza błąd, wynik pusty - brak błędu. }

const
  Kolumny = ',KO,KF,KR,KP,KS,KU,KC,KK,ZO,ZZ,ZF';

function Kwota(Pole: String): Double;
begin
  Result := FieldByName(Pole).AsFloat;
end;

function Grosze(X: Double): Integer;
begin
  Result := Round(X * 100);
end;

function Blad(Lewa, Prawa: Double; Warunek: String): String;
begin
  Result := FloatToStr(Lewa) + '#' + FloatToStr(Prawa) + '#' + Warunek + '#';
end;

{ Następna nazwa z listy rozdzielonej przecinkami (zjada ją z listy). }
function Nastepna(var Lista: String): String;
var P: Integer;
begin
  P := Pos(',', Lista);
  if P = 0 then
  begin
    Result := Lista;
    Lista := '';
  end
  else
  begin
    Result := Copy(Lista, 1, P - 1);
    Lista := Copy(Lista, P + 1, Length(Lista));
  end;
end;

{ Wiersz Litera musi być sumą wierszy Litera1..Litera4 w każdej kolumnie. }
function SumaTytulow(Litera: String): String;
var Lista, Kol: String;
    Suma: Double;
    Pierwsza: Boolean;
begin
  Result := '';
  Lista := Kolumny;
  Pierwsza := True;
  while (Lista <> '') or Pierwsza do
  begin
    Kol := Nastepna(Lista);
    Pierwsza := False;
    Suma := Kwota(Litera + '1' + Kol) + Kwota(Litera + '2' + Kol) + Kwota(Litera + '3' + Kol) + Kwota(Litera + '4' + Kol);
    if Grosze(Kwota(Litera + Kol)) <> Grosze(Suma) then
    begin
      Result := Blad(Kwota(Litera + Kol), Suma, '=');
      Exit;
    end;
  end;
end;

{ Pozycja "w tym" nie może przekraczać pozycji, której jest częścią. }
function WTym(Litera: String): String;
var Lista, Kol, Wiersz: String;
    Wiersze: String;
    Pierwsza: Boolean;
begin
  Result := '';
  Wiersze := '1,2,4';
  while Wiersze <> '' do
  begin
    Wiersz := Nastepna(Wiersze);
    Lista := Kolumny;
    Pierwsza := True;
    while (Lista <> '') or Pierwsza do
    begin
      Kol := Nastepna(Lista);
      Pierwsza := False;
      if Grosze(Kwota(Litera + Wiersz + '1' + Kol)) > Grosze(Kwota(Litera + Wiersz + Kol)) then
      begin
        Result := Blad(Kwota(Litera + Wiersz + Kol), Kwota(Litera + Wiersz + '1' + Kol), '>=');
        Exit;
      end;
    end;
  end;
end;

{ Żadna kwota z listy pól nie może być ujemna. }
function BezUjemnych(Pola: String): String;
var Pole: String;
begin
  Result := '';
  while Pola <> '' do
  begin
    Pole := Nastepna(Pola);
    if Grosze(Kwota(Pole)) < 0 then
    begin
      Result := Blad(Kwota(Pole), 0, '>=');
      Exit;
    end;
  end;
end;

{ ---- Rb-Z i zobowiązania długu publicznego ---- }
function Z_SUMA_E(S: String): String;
begin
  Result := SumaTytulow('E');
end;

function Z_WTYM_E(S: String): String;
begin
  Result := WTym('E');
end;

{ ---- Rb-N i należności długu publicznego ---- }
function N_SUMA_N(S: String): String;
begin
  Result := SumaTytulow('N');
end;

function N_WTYM_N(S: String): String;
begin
  Result := WTym('N');
end;

{ ---- Rb-PDP ---- }
function P_SUMA_A1(S: String): String;
var Suma: Double;
begin
  Suma := Kwota('A2W') + Kwota('A3W') + Kwota('A4W') + Kwota('A5W') + Kwota('A6W') + Kwota('A7W') +
    Kwota('A8W') + Kwota('A9W') + Kwota('A10W') + Kwota('A11W');
  if Grosze(Kwota('A1WP')) <> Grosze(Suma) then
    Result := Blad(Kwota('A1WP'), Suma, '=')
  else
    Result := '';
end;

{ ---- wniosek o subwencję (utracone dochody) ---- }
function U_UJEMNE(S: String): String;
begin
  Result := BezUjemnych('G,G1,G2,G3,G4,G5,G6,G7,G8,G9,H,H1A,H1B,H2A,H2B,L,I,I1,I2,I3,I4,J,J1,J2,J3,J4,K');
end;
