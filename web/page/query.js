// The page's address as the show's command line. ?t=SECONDS[&size=WxH] draws the single frame
// of --shot with no audio; ?start=SECONDS starts the live show there, as --start does;
// ?loop=FROM,TO, ?hud and ?audio-delay=SECONDS are --loop FROM TO, --hud and --audio-delay.

// { args, shot }: the show's arguments, and whether the page draws a single frame.
export function showArguments(search) {
  const query = new URLSearchParams(search);
  const args = [];
  if (query.has('t')) {
    args.push('--shot', query.get('t'), 'canvas.png');
    if (query.has('size')) args.push('--size', query.get('size'));
  } else if (query.has('start')) {
    args.push('--start', query.get('start'));
  }
  // A value that is not FROM,TO fails in the show's options like any bad --loop.
  if (query.has('loop')) args.push('--loop', ...query.get('loop').split(','));
  if (query.has('hud')) args.push('--hud');
  if (query.has('audio-delay')) args.push('--audio-delay', query.get('audio-delay'));
  return { args, shot: query.has('t') };
}
