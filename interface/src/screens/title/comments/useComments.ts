import { keepPreviousData, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { commentKeys, getComments, submitComment, type CommentInput } from '../../../client/comments';

// The previous page stays at hand while the next one loads, so the pager keeps its place; the
// list itself shows the spinner meanwhile.
export function useCommentPage(slug: string, page: number) {
  return useQuery({
    queryKey: commentKeys.page(slug, page),
    queryFn: () => getComments(slug, page),
    placeholderData: keepPreviousData,
  });
}

// Only the first page of replies is ever shown. Its reader is mounted while the thread is open;
// the cache keeps the entry when it closes.
export function useReplies(slug: string, commentId: string) {
  return useQuery({
    queryKey: commentKeys.replies(slug, commentId),
    queryFn: () => getComments(slug, 1, commentId),
  });
}

// A new comment waits for moderation, yet every loaded page and thread of the title is read again.
export function useSubmitComment(slug: string) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (input: CommentInput) => submitComment(slug, input),
    onSuccess: () => void queryClient.invalidateQueries({ queryKey: commentKeys.title(slug) }),
  });
}
