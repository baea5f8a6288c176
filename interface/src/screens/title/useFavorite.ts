import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { favoriteKeys, getFavorite, setFavorite } from '../../client/favorites';
import { wantedFavoriteState } from './titleRules';

// The entry is read only while someone is signed in; a write stores the service's answer and
// leaves the heart as it was when it fails. Nothing changes on screen before the service answers.
export function useFavorite(slug: string | null, signedIn: boolean) {
  const queryClient = useQueryClient();
  const enabled = signedIn && slug !== null;
  const entry = useQuery({
    queryKey: favoriteKeys.favorite(slug ?? ''),
    queryFn: () => getFavorite(slug ?? ''),
    enabled,
  });
  const write = useMutation({
    mutationFn: (wanted: boolean) => setFavorite(slug ?? '', wanted),
    onSuccess: (state) => {
      queryClient.setQueryData(favoriteKeys.favorite(slug ?? ''), state);
      void queryClient.invalidateQueries({ queryKey: favoriteKeys.favorites() });
    },
  });
  const isFavorite = enabled && entry.data === true;
  return {
    isFavorite,
    toggle: () => write.mutate(wantedFavoriteState(enabled ? entry.data : undefined)),
  };
}
