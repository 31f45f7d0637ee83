{ Funkcje specjalne Pellar. Uruchamia je administrator z okna "Funkcje dodatkowe". }

{ Przelicza liczniki błędów (CountB, CountO, CountI) sprawozdań wybranej jednostki w bieżącym
  okresie z zapisanych wierszy błędów, tak jak liczy je kontrola: błąd krytyczny sprawozdania
  o stałym układzie liczy się też jako błąd. }
function PRZELICZ_LICZNIKI(S: String): Boolean;
var Ile: Integer;
begin
  Test2.SQL.Text := 'UPDATE ZqSPRAWOZD SET ' +
    'COUNTO = (SELECT COUNT(*) FROM ZqBLEDY b WHERE b.IDSPRAW = ZqSPRAWOZD.IDSPRAW AND b.TYP = ''O''), ' +
    'COUNTI = (SELECT COUNT(*) FROM ZqBLEDY b WHERE b.IDSPRAW = ZqSPRAWOZD.IDSPRAW AND b.TYP = ''K''), ' +
    'COUNTB = (SELECT COUNT(*) FROM ZqBLEDY b WHERE b.IDSPRAW = ZqSPRAWOZD.IDSPRAW AND (b.TYP = ''B'' OR ' +
    '(b.TYP = ''K'' AND ZqSPRAWOZD.TYPSPR IN (''F'', ''N'', ''P'', ''U'', ''Z'', ''PRBN'', ''PRBZ''))))' +
    ' WHERE ID_Zq = :ID_Zq AND ID_Wom = :ID_Wom AND ROK = :ROK AND OKRES = :OKRES';
  Test2.ExecSQL;
  Test2.SQL.Text := 'SELECT COUNT(*) AS ILE FROM ZqSPRAWOZD WHERE ID_Zq = :ID_Zq AND ID_Wom = :ID_Wom ' +
    'AND ROK = :ROK AND OKRES = :OKRES';
  Test2.Open;
  Ile := Test2.FieldByName('ILE').AsInteger;
  Test2.Close;
  ShowMessage('Przeliczono liczniki błędów sprawozdań jednostki w bieżącym okresie (' + IntToStr(Ile) + ').');
  Result := True;
end;
