function make_settings(dir)
  % Writes the host's two settings files as the host leaves them: TEXTOS
  % with the host's own fields around the launcher's two, and a variable
  % that is not TEXTOS. ES.mat is MAT v5 uncompressed, EN.mat compressed.
  TEXTOS = struct();
  TEXTOS.titulo = 'Orovela';
  TEXTOS.HelpHome = 'viejo';
  TEXTOS.numero = [1 2; 3 4];
  TEXTOS.lista = {'a', 'bc'};
  TEXTOS.directorioPorDefecto = 'C:\viejo';
  otra = 42;
  save('-v6', fullfile(dir, 'ES.mat'), 'TEXTOS', 'otra');
  TEXTOS.titulo = 'Orovela EN';
  save('-v7', fullfile(dir, 'EN.mat'), 'TEXTOS', 'otra');
end
