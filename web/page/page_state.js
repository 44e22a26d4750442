// The page's state, kept in document.body.dataset.state for the style sheet and for anyone
// watching: loading, ready, playing, ended, error or shot.
export const pageState = () => document.body.dataset.state;

export function setPageState(state) {
  document.body.dataset.state = state;
  if (state === 'ended' && document.fullscreenElement) document.exitFullscreen().catch(() => {});
}
