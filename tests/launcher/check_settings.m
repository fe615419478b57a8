function check_settings(file, helpHome, dirDefault, titulo)
  % A settings file after the launcher: TEXTOS alone, its two fields set,
  % the host's other fields as make_settings wrote them, in their order.
  vars = whos('-file', file);
  if ~isequal({vars.name}, {'TEXTOS'})
    error('%s holds %s, not TEXTOS alone', file, strjoin({vars.name}, ', '));
  end
  T = load(file).TEXTOS;
  expect(file, 'field order', fieldnames(T)', ...
         {'titulo', 'HelpHome', 'numero', 'lista', 'directorioPorDefecto'});
  expect(file, 'HelpHome', T.HelpHome, helpHome);
  expect(file, 'directorioPorDefecto', T.directorioPorDefecto, dirDefault);
  expect(file, 'titulo', T.titulo, titulo);
  expect(file, 'numero', T.numero, [1 2; 3 4]);
  expect(file, 'lista', T.lista, {'a', 'bc'});
end

function expect(file, what, got, want)
  if ~isequal(got, want) || ~strcmp(class(got), class(want))
    error('%s: %s is %s, expected %s', file, what, disp(got), disp(want));
  end
end
